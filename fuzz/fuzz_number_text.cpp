// The canonical text of a number read back, as the evaluator reads a formula and as a
// stored memory slot comes back into one. The first byte chooses the property:
//   even: the next 8 bytes are a double's bits; a finite double's text reads back to the
//         same double, bit for bit (-0.0 and subnormals included);
//   odd:  the rest, as decimal digits (each byte modulo 10, leading zeros dropped, a sign
//         from the first byte), is an integer text; it reads back as an integer whose
//         canonical text is the same characters.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "evaluation.h"
#include "evaluator.h"
#include "fuzz_support.h"
#include "number.h"

namespace {

using namespace norvique;
using norvique::fuzz::require;

// The text read by the evaluator alone, and as a whole formula with no definitions.
void require_reads_back(const std::string& text, const Number& expected) {
    const Expected<Number, FormulaError> read = evaluate_arithmetic(text);
    require(read.ok(), "canonical text does not read back", text);
    require(read.value() == expected, "canonical text reads back to another number", text);
    const EvaluationOutcome outcome =
        evaluate_formula(text, [] { return LoadedDefinitions(Definitions{}); });
    require(outcome.kind == OutcomeKind::result && outcome.value.has_value(),
            "canonical text as a formula gives no result", text);
    require(*outcome.value == expected, "canonical text as a formula gives another number", text);
}

void check_real(const std::uint8_t* data, std::size_t size) {
    std::uint8_t bits[sizeof(double)] = {};
    std::memcpy(bits, data, std::min(size, sizeof bits));
    double value = 0;
    std::memcpy(&value, bits, sizeof value);
    if (!std::isfinite(value)) {
        return;
    }
    const Number number = Number::real(value);
    const std::string text = real_canonical_text(value);
    require(to_canonical_text(number) == text, "two canonical texts of one real", text);
    // The form is one of "d...d.d...d", "0.000d...d", "d[.d...d]e±XX", perhaps after "-".
    require(text.find_first_not_of("-+.0123456789e") == std::string::npos,
            "a real's text holds other characters", text);
    require(text.find('.') != std::string::npos || text.find('e') != std::string::npos,
            "a real's text reads as an integer", text);
    require_reads_back(text, number);
}

void check_integer(bool negative, const std::uint8_t* data, std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        const char digit = static_cast<char>('0' + data[i] % 10);
        if (!text.empty() || digit != '0') {
            text += digit;
        }
    }
    if (text.empty()) {
        text = "0";
    } else if (negative) {
        text.insert(0, 1, '-');
    }
    const Number number = Number::integer(mpz_class(text, 10));
    require(to_canonical_text(number) == text, "an integer's canonical text differs", text);
    const Expected<Number, FormulaError> read = evaluate_arithmetic(text);
    if (!read.ok() && read.error().kind == ErrorKind::overflow) {
        return; // beyond the integers the evaluator keeps exact
    }
    require(read.ok(), "an integer text does not read", text);
    require(read.value().is_integer(), "an integer text reads as a real", text);
    require(to_canonical_text(read.value()) == text, "an integer text reads as other digits", text);
    require_reads_back(text, number);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const norvique::fuzz::TimeLimit limit(
        std::string_view(reinterpret_cast<const char*>(data), size));
    if (size == 0) {
        return -1;
    }
    if (data[0] % 2 == 0) {
        check_real(data + 1, size - 1);
    } else {
        check_integer((data[0] & 2) != 0, data + 1, size - 1);
    }
    return 0;
}
