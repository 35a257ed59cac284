// The system encoding on Windows: the ANSI code page (cp1252 on a French Windows), through
// the system's own conversions. A codeset is named "CP<number>" or "UTF-8".

#include "system_encoding.h"

#include <windows.h>

#include <optional>

#include "text.h"

namespace norvique {

namespace {

using TextResult = Expected<std::string, std::string>;

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool is_utf8_codeset(std::string_view codeset) {
    std::string letters;
    for (char c : codeset) {
        if (c != '-' && c != '_') {
            letters += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
    }
    return letters == "UTF8" || letters == "CP65001";
}

// The code page of "CP1252", "cp1252" or "windows-1252"; 0 for a name not of that form.
UINT code_page_of(std::string_view codeset) {
    std::string letters;
    for (char c : codeset) {
        letters += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    std::string_view digits = letters;
    for (std::string_view prefix : {"CP", "WINDOWS-"}) {
        if (digits.substr(0, prefix.size()) == prefix) {
            digits.remove_prefix(prefix.size());
            break;
        }
    }
    UINT page = 0;
    if (digits.empty() || digits.size() > 5) {
        return 0;
    }
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return 0;
        }
        page = page * 10 + static_cast<UINT>(c - '0');
    }
    return ::IsValidCodePage(page) != 0 ? page : 0;
}

std::string unsupported(const std::string& codeset) {
    return "l'encodage " + codeset + " du système n'est pas pris en charge";
}

// UTF-16 of valid UTF-8 (checked by the caller).
std::wstring wide_of(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          size);
    return wide;
}

// The bytes of `wide` in the code page; nullopt when a character has no byte there (the
// system would put its default character, "?", instead).
std::optional<std::string> narrow_of(std::wstring_view wide, UINT page) {
    if (wide.empty()) {
        return std::string();
    }
    // Without WC_NO_BEST_FIT_CHARS, "Ā" would quietly become "A".
    const DWORD flags = page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL used_default = FALSE;
    BOOL* used = page == CP_UTF8 ? nullptr : &used_default;
    const int length = static_cast<int>(wide.size());
    const int size =
        ::WideCharToMultiByte(page, flags, wide.data(), length, nullptr, 0, nullptr, used);
    if (size <= 0 || used_default) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(page, flags, wide.data(), length, bytes.data(), size, nullptr, used);
    if (used_default) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

std::string system_codeset() {
    const UINT page = ::GetACP();
    return page == CP_UTF8 ? "UTF-8" : "CP" + std::to_string(page);
}

Expected<std::string, std::string> encode_to_codeset(std::string_view utf8,
                                                     const std::string& codeset) {
    if (!is_valid_utf8(utf8)) {
        return TextResult::failure("le texte n'est pas de l'UTF-8 valide");
    }
    if (is_utf8_codeset(codeset)) {
        return std::string(utf8);
    }
    const UINT page = code_page_of(codeset);
    if (page == 0) {
        return TextResult::failure(unsupported(codeset));
    }
    if (auto bytes = narrow_of(wide_of(utf8), page)) {
        return std::move(*bytes);
    }
    // The first character the code page cannot hold, for the message.
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t start = pos;
        const char32_t c = decode_utf8(utf8, pos);
        if (!narrow_of(wide_of(utf8.substr(start, pos - start)), page)) {
            return TextResult::failure("le caractère " + shown_character(c) +
                                       " n'existe pas dans l'encodage " + codeset + " du système");
        }
    }
    return TextResult::failure("le texte ne peut pas être écrit dans l'encodage " + codeset +
                               " du système");
}

Expected<std::string, std::string> decode_from_codeset(std::string_view bytes,
                                                       const std::string& codeset) {
    const std::string unreadable =
        "le contenu n'est pas du texte valide dans l'encodage " + codeset + " du système";
    if (is_utf8_codeset(codeset)) {
        if (bytes.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
            bytes.remove_prefix(kUtf8ByteOrderMark.size());
        }
        if (!is_valid_utf8(bytes)) {
            return TextResult::failure(unreadable);
        }
        return std::string(bytes);
    }
    const UINT page = code_page_of(codeset);
    if (page == 0) {
        return TextResult::failure(unsupported(codeset));
    }
    if (bytes.empty()) {
        return std::string();
    }
    const int length = static_cast<int>(bytes.size());
    const int size =
        ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (size <= 0) {
        return TextResult::failure(unreadable);
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data(), size);
    auto utf8 = narrow_of(wide, CP_UTF8);
    if (!utf8 || !is_valid_utf8(*utf8)) {
        return TextResult::failure(unreadable);
    }
    return std::move(*utf8);
}

Expected<std::string, std::string> encode_for_system(std::string_view utf8) {
    return encode_to_codeset(utf8, system_codeset());
}

Expected<std::string, std::string> decode_from_system(std::string_view bytes) {
    return decode_from_codeset(bytes, system_codeset());
}

} // namespace norvique
