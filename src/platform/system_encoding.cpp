#include "system_encoding.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>

#include "text.h"

namespace norvique {

namespace {

using TextResult = Expected<std::string, std::string>;

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The codeset glibc gives the C and POSIX locales.
constexpr std::string_view kCLocaleCodeset = "ANSI_X3.4-1968";

bool is_utf8_codeset(std::string_view codeset) {
    std::string letters;
    for (char c : codeset) {
        if (c != '-' && c != '_') {
            letters += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
    }
    return letters == "UTF8";
}

std::string shown_codeset(const std::string& codeset) {
    return codeset == kCLocaleCodeset ? "ASCII" : codeset;
}

std::string unsupported(const std::string& codeset) {
    return "l'encodage " + shown_codeset(codeset) + " du système n'est pas pris en charge";
}

// One conversion descriptor, closed on every way out.
class Converter {
public:
    Converter(const std::string& to, const std::string& from)
        : cd_(::iconv_open(to.c_str(), from.c_str())) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() {
        if (valid()) {
            ::iconv_close(cd_);
        }
    }

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole input. On failure, `stop` is the byte offset where the input could
    // not be converted and the error number is returned.
    int convert(std::string_view input, std::string& output, std::size_t& stop) {
        output.assign(input.size() + 16, '\0');
        char* in = const_cast<char*>(input.data());
        std::size_t in_left = input.size();
        std::size_t used = 0;
        bool flushing = false;
        for (;;) {
            char* out = output.data() + used;
            std::size_t out_left = output.size() - used;
            const std::size_t done = flushing ? ::iconv(cd_, nullptr, nullptr, &out, &out_left)
                                              : ::iconv(cd_, &in, &in_left, &out, &out_left);
            const int error = done == static_cast<std::size_t>(-1) ? errno : 0;
            used = output.size() - out_left;
            if (error == E2BIG) {
                output.resize(output.size() * 2);
                continue;
            }
            stop = input.size() - in_left;
            if (error != 0) {
                return error;
            }
            // Without //TRANSLIT this should not happen, but a substituted character is
            // still a character the encoding cannot hold.
            if (done != 0) {
                return EILSEQ;
            }
            if (flushing) {
                break;
            }
            flushing = true;
        }
        output.resize(used);
        return 0;
    }

private:
    iconv_t cd_;
};

bool is_c_locale_name(const char* name) {
    const std::string_view n = name == nullptr ? "" : name;
    return n.empty() || n == "C" || n == "POSIX";
}

} // namespace

std::string system_codeset() {
    std::string codeset;
    if (!is_c_locale_name(::setlocale(LC_CTYPE, nullptr))) {
        codeset = ::nl_langinfo(CODESET);
    } else if (locale_t environment = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
        // The program entry may not have adopted the environment's locale (the command-line
        // tool, the tests): ask for it directly.
        codeset = ::nl_langinfo_l(CODESET, environment);
        ::freelocale(environment);
    }
    // The C locale is what a process gets when nothing was chosen, not a wish for ASCII; Qt
    // itself switches it to UTF-8. An environment naming a locale that is not installed
    // lands here too.
    if (codeset.empty() || codeset == kCLocaleCodeset) {
        return "UTF-8";
    }
    return codeset;
}

Expected<std::string, std::string> encode_to_codeset(std::string_view utf8,
                                                     const std::string& codeset) {
    if (!is_valid_utf8(utf8)) {
        return TextResult::failure("le texte n'est pas de l'UTF-8 valide");
    }
    if (is_utf8_codeset(codeset)) {
        return std::string(utf8);
    }
    Converter converter(codeset, "UTF-8");
    if (!converter.valid()) {
        return TextResult::failure(unsupported(codeset));
    }
    std::string output;
    std::size_t stop = 0;
    if (const int error = converter.convert(utf8, output, stop); error != 0) {
        if (error == EILSEQ && stop < utf8.size()) {
            std::size_t pos = stop;
            return TextResult::failure("le caractère " + shown_character(decode_utf8(utf8, pos)) +
                                       " n'existe pas dans l'encodage " + shown_codeset(codeset) +
                                       " du système");
        }
        return TextResult::failure("le texte ne peut pas être écrit dans l'encodage " +
                                   shown_codeset(codeset) + " du système");
    }
    return output;
}

Expected<std::string, std::string> decode_from_codeset(std::string_view bytes,
                                                       const std::string& codeset) {
    const std::string unreadable = "le contenu n'est pas du texte valide dans l'encodage " +
                                   shown_codeset(codeset) + " du système";
    if (is_utf8_codeset(codeset)) {
        // A byte-order mark is a signature some editors write, not text.
        if (bytes.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
            bytes.remove_prefix(kUtf8ByteOrderMark.size());
        }
        if (!is_valid_utf8(bytes)) {
            return TextResult::failure(unreadable);
        }
        return std::string(bytes);
    }
    Converter converter("UTF-8", codeset);
    if (!converter.valid()) {
        return TextResult::failure(unsupported(codeset));
    }
    std::string output;
    std::size_t stop = 0;
    if (converter.convert(bytes, output, stop) != 0 || !is_valid_utf8(output)) {
        return TextResult::failure(unreadable);
    }
    return output;
}

Expected<std::string, std::string> encode_for_system(std::string_view utf8) {
    return encode_to_codeset(utf8, system_codeset());
}

Expected<std::string, std::string> decode_from_system(std::string_view bytes) {
    return decode_from_codeset(bytes, system_codeset());
}

} // namespace norvique
