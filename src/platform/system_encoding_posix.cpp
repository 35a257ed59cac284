// The system encoding on POSIX systems: the locale's codeset, converted by iconv.

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>

#include "system_encoding_conversions.h"

namespace norvique {

namespace {

// The codeset glibc gives the C and POSIX locales.
constexpr std::string_view kCLocaleCodeset = "ANSI_X3.4-1968";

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

std::string system_codeset_name() {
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

Conversion convert_from_utf8(std::string_view utf8, const std::string& codeset) {
    Converter converter(codeset, "UTF-8");
    if (!converter.valid()) {
        return {Conversion::Outcome::unsupported, {}, 0};
    }
    Conversion converted;
    const int error = converter.convert(utf8, converted.bytes, converted.stop);
    converted.outcome = error == 0        ? Conversion::Outcome::done
                        : error == EILSEQ ? Conversion::Outcome::missing
                                          : Conversion::Outcome::failed;
    return converted;
}

Conversion convert_to_utf8(std::string_view bytes, const std::string& codeset) {
    Converter converter("UTF-8", codeset);
    if (!converter.valid()) {
        return {Conversion::Outcome::unsupported, {}, 0};
    }
    Conversion converted;
    converted.outcome = converter.convert(bytes, converted.bytes, converted.stop) == 0
                            ? Conversion::Outcome::done
                            : Conversion::Outcome::failed;
    return converted;
}

} // namespace norvique
