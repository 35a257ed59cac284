// The rules of the system encoding, the same on every system: UTF-8 passes as it is, a
// byte-order mark is no text, and a failure says which character or codeset it was. The
// conversions themselves are the system's (system_encoding_posix.cpp,
// system_encoding_windows.cpp).

#include "system_encoding.h"

#include "system_encoding_conversions.h"
#include "text.h"

namespace norvique {

namespace {

using TextResult = Expected<std::string, std::string>;

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// "UTF-8", "utf8", "UTF_8", and Windows' code page of UTF-8.
bool is_utf8_codeset(std::string_view codeset) {
    std::string letters;
    for (char c : codeset) {
        if (c != '-' && c != '_') {
            letters += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
    }
    return letters == "UTF8" || letters == "CP65001";
}

// The codeset glibc gives the C and POSIX locales is ASCII by its standard's name.
std::string shown_codeset(const std::string& codeset) {
    return codeset == "ANSI_X3.4-1968" ? "ASCII" : codeset;
}

std::string unsupported(const std::string& codeset) {
    return "l'encodage " + shown_codeset(codeset) + " du système n'est pas pris en charge";
}

} // namespace

std::string system_codeset() {
    return system_codeset_name();
}

Expected<std::string, std::string> encode_to_codeset(std::string_view utf8,
                                                     const std::string& codeset) {
    if (!is_valid_utf8(utf8)) {
        return TextResult::failure("le texte n'est pas de l'UTF-8 valide");
    }
    if (is_utf8_codeset(codeset)) {
        return std::string(utf8);
    }
    Conversion converted = convert_from_utf8(utf8, codeset);
    switch (converted.outcome) {
    case Conversion::Outcome::done:
        return std::move(converted.bytes);
    case Conversion::Outcome::unsupported:
        return TextResult::failure(unsupported(codeset));
    case Conversion::Outcome::missing:
        if (converted.stop < utf8.size()) {
            std::size_t pos = converted.stop;
            return TextResult::failure("le caractère " + shown_character(decode_utf8(utf8, pos)) +
                                       " n'existe pas dans l'encodage " + shown_codeset(codeset) +
                                       " du système");
        }
        break;
    case Conversion::Outcome::failed:
        break;
    }
    return TextResult::failure("le texte ne peut pas être écrit dans l'encodage " +
                               shown_codeset(codeset) + " du système");
}

Expected<std::string, std::string> decode_from_codeset(std::string_view bytes,
                                                       const std::string& codeset) {
    const std::string unreadable = "le contenu n'est pas du texte valide dans l'encodage " +
                                   shown_codeset(codeset) + " du système";
    if (is_utf8_codeset(codeset)) {
        // A byte-order mark is a signature some editors write, not text.
        if (bytes.starts_with(kUtf8ByteOrderMark)) {
            bytes.remove_prefix(kUtf8ByteOrderMark.size());
        }
        if (!is_valid_utf8(bytes)) {
            return TextResult::failure(unreadable);
        }
        return std::string(bytes);
    }
    Conversion converted = convert_to_utf8(bytes, codeset);
    if (converted.outcome == Conversion::Outcome::unsupported) {
        return TextResult::failure(unsupported(codeset));
    }
    if (converted.outcome != Conversion::Outcome::done || !is_valid_utf8(converted.bytes)) {
        return TextResult::failure(unreadable);
    }
    return std::move(converted.bytes);
}

Expected<std::string, std::string> encode_for_system(std::string_view utf8) {
    return encode_to_codeset(utf8, system_codeset());
}

Expected<std::string, std::string> decode_from_system(std::string_view bytes) {
    return decode_from_codeset(bytes, system_codeset());
}

} // namespace norvique
