// The system encoding on Windows: the ANSI code page (cp1252 on a French Windows), through
// the system's own conversions. A codeset is named "CP<number>" or "UTF-8".

#include "system_encoding_conversions.h"

#include <windows.h>

#include <optional>

#include "text.h"

namespace norvique {

namespace {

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

std::string system_codeset_name() {
    const UINT page = ::GetACP();
    return page == CP_UTF8 ? "UTF-8" : "CP" + std::to_string(page);
}

Conversion convert_from_utf8(std::string_view utf8, const std::string& codeset) {
    const UINT page = code_page_of(codeset);
    if (page == 0) {
        return {Conversion::Outcome::unsupported, {}, 0};
    }
    if (auto bytes = narrow_of(wide_of(utf8), page)) {
        return {Conversion::Outcome::done, std::move(*bytes), 0};
    }
    // The first character the code page cannot hold, for the message.
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t start = pos;
        decode_utf8(utf8, pos);
        if (!narrow_of(wide_of(utf8.substr(start, pos - start)), page)) {
            return {Conversion::Outcome::missing, {}, start};
        }
    }
    return {Conversion::Outcome::failed, {}, 0};
}

Conversion convert_to_utf8(std::string_view bytes, const std::string& codeset) {
    const UINT page = code_page_of(codeset);
    if (page == 0) {
        return {Conversion::Outcome::unsupported, {}, 0};
    }
    if (bytes.empty()) {
        return {Conversion::Outcome::done, {}, 0};
    }
    const int length = static_cast<int>(bytes.size());
    const int size =
        ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (size <= 0) {
        return {Conversion::Outcome::failed, {}, 0};
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data(), size);
    auto utf8 = narrow_of(wide, CP_UTF8);
    if (!utf8) {
        return {Conversion::Outcome::failed, {}, 0};
    }
    return {Conversion::Outcome::done, std::move(*utf8), 0};
}

} // namespace norvique
