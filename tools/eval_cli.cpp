#include "eval_cli.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "definitions_cache.h"
#include "evaluation_pipeline.h"
#include "number.h"
#include "text.h"
#include "work_budget.h"

namespace norvique {

namespace {

constexpr std::string_view kUsage =
    "Utilisation : norvique-eval [OPTION...] [--] [FORMULE...]\n"
    "Évalue chaque FORMULE, ou à défaut chaque ligne de l'entrée standard, avec les\n"
    "variables et fonctions du fichier VARIABLES.TXT du dossier courant, relu pour\n"
    "chaque formule, et écrit une ligne par formule : le texte que l'étiquette du\n"
    "résultat montrerait.\n"
    "\n"
    "  -0, --null            entrée faite d'enregistrements terminés par un octet nul\n"
    "                        (une formule peut alors contenir des sauts de ligne)\n"
    "      --tsv             quatre colonnes séparées par des tabulations : la nature\n"
    "                        de l'issue, la nature de l'erreur ou « - », le texte\n"
    "                        canonique de la valeur ou « - », le texte affiché\n"
    "      --clipboard       écrit pour chaque résultat ce que « Copier le résultat »\n"
    "                        mettrait dans le presse-papiers (virgule décimale, sans\n"
    "                        blancs ni « Résultat : »), une ligne vide pour une\n"
    "                        erreur, dont le message va sur la sortie d'erreur\n"
    "      --no-two-decimals sans l'option « Deux décimales »\n"
    "      --no-separator    sans l'option « Séparateur de milliers »\n"
    "  -h, --help            affiche cette aide\n"
    "      --version         affiche la version\n"
    "      --                les arguments suivants sont tous des formules\n"
    "\n"
    "Un argument qui commence par « - » suivi d'un chiffre, de « ( », de « . » ou de\n"
    "« , » est une formule, sauf « -0 » (la formule -0 s'écrit après « -- »).\n"
    "\n"
    "Code de sortie : 0 quand chaque formule donne un résultat, 1 quand l'une d'elles\n"
    "donne un message, 2 pour une erreur d'utilisation.\n";

// Told each time the evaluator has taken more of the input or written to the output: the
// moments at which the world outside can see how far it got.
using OutsideIoObserver = std::function<void()>;

constexpr std::string_view kProgramPrefix = "norvique-eval : ";

// Output is gathered and written in blocks of about this size: a flush per line would
// cost more than most evaluations.
constexpr std::size_t kOutputBlock = 1 << 20;
constexpr std::size_t kInputBlock = 1 << 20;

struct EvalOptions {
    DisplayOptions display;
    bool tsv = false;
    bool clipboard = false;
    bool null_records = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> formulas;
};

struct ParsedArguments {
    EvalOptions options;
    std::string usage_error; // empty when the arguments are fine
};

// "-1+2", "-(3)", "-.5", "-,5" are formulas that happen to start with a minus sign; "-0"
// is the option (the formula goes after "--").
bool looks_like_formula(std::string_view arg) {
    if (arg.empty() || arg[0] != '-') {
        return true;
    }
    if (arg.size() == 1 || arg == "-0") {
        return false;
    }
    const char next = arg[1];
    return (next >= '0' && next <= '9') || next == '(' || next == '.' || next == ',';
}

ParsedArguments parse_eval_arguments(const std::vector<std::string>& args) {
    ParsedArguments parsed;
    EvalOptions& options = parsed.options;
    bool options_ended = false;
    for (const std::string& arg : args) {
        if (options_ended || looks_like_formula(arg)) {
            options.formulas.push_back(arg);
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == "-0" || arg == "--null") {
            options.null_records = true;
        } else if (arg == "--tsv") {
            options.tsv = true;
        } else if (arg == "--clipboard") {
            options.clipboard = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--no-two-decimals") {
            options.display.use_two_decimals = false;
        } else if (arg == "--no-separator") {
            options.display.use_thousand_separator = false;
        } else if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else {
            parsed.usage_error = "option inconnue : " + arg;
            return parsed;
        }
    }
    if (options.tsv && options.clipboard) {
        parsed.usage_error = "--tsv et --clipboard ne vont pas ensemble";
    }
    return parsed;
}

// Line ends (and, in columns, tabs) from `start` to the end of `out` become blanks.
void mend_into_one_line(std::string& out, std::size_t start, bool tabs_too) {
    char* const begin = out.data() + start;
    char* const end = out.data() + out.size();
    // Most texts hold none of the bytes from "\t" to "\r": looked for first, a vector
    // step at a time.
    bool any = false;
    for (const char* p = begin; p != end; ++p) {
        any |= static_cast<unsigned char>(*p - '\t') <= '\r' - '\t';
    }
    if (!any) {
        return;
    }
    const char tab = tabs_too ? '\t' : '\n';
    for (char* p = begin; p != end; ++p) {
        const char c = *p;
        const bool breaks = c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == tab;
        *p = breaks ? ' ' : c;
    }
}

// One output line per formula, whatever the texts hold: line ends (and, in columns,
// tabs) inside a text become blanks. Copied whole, then mended in place.
void append_one_line(std::string& out, std::string_view text, bool tabs_too) {
    const std::size_t start = out.size();
    out.append(text);
    mend_into_one_line(out, start, tabs_too);
}

// Evaluates formulas one after the other and gathers their lines, each written in place
// from the presented outcome: the label goes at the end of the block, and the form's
// sink makes it the formula's line. Each write to `out` and each time more input was
// taken is told to the observer: the definitions may have changed in answer to what was
// written, or before what was read was sent, and the next formula must see such a change.
class LineWriter {
public:
    LineWriter(std::ostream& out, std::ostream& err, const EvalOptions& options,
               const DefinitionsSource& definitions, const OutsideIoObserver& outside_io)
        : out_(out), err_(err), display_(options.display), definitions_(definitions),
          outside_io_(outside_io),
          form_(options.clipboard ? static_cast<PresentedOutcomeSink&>(clipboard_lines_)
                : options.tsv     ? static_cast<PresentedOutcomeSink&>(tsv_lines_)
                                  : static_cast<PresentedOutcomeSink&>(label_lines_)),
          label_out_(options.tsv ? tsv_lines_.label() : buffer_) {
        buffer_.reserve(kOutputBlock + 4096);
    }
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    void evaluate(std::string_view formula) {
        write_presented_evaluation(formula, definitions_, display_, label_out_, form_);
        // A line the pipeline ended itself may have filled the block.
        if (buffer_.size() >= kOutputBlock) [[unlikely]] {
            flush();
        }
    }

    // Once a block: apart from the lines' way, which then needs no registers saved.
    [[gnu::noinline]] void flush() {
        if (buffer_.empty()) {
            return;
        }
        out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        out_.flush();
        buffer_.clear();
        tell_outside_io();
    }

    // More of the input was asked for (read, or found at its end).
    void input_taken() { tell_outside_io(); }

    bool some_message() const { return some_message_; }

private:
    // The label as the line. A result's label is that already: "Résultat : " and a
    // display text, made of digits, signs, blanks, ".", "e", "inf" or "nan" only; so the
    // plain way ends a result's line itself.
    class LabelLines final : public PresentedOutcomeSink {
    public:
        explicit LabelLines(LineWriter& writer)
            : PresentedOutcomeSink(/*results_are_label_lines=*/true), writer_(writer) {}
        void presented(const ShownOutcome& shown) override {
            if (!shown.is_result()) {
                end_message_line(shown);
                return;
            }
            writer_.end_line();
        }

    private:
        // Apart from the results' way, which then needs no registers saved.
        [[gnu::noinline]] void end_message_line(const ShownOutcome& shown) {
            writer_.some_message_ = true;
            mend_into_one_line(writer_.buffer_, shown.label_start, false);
            writer_.end_line();
        }

        LineWriter& writer_;
    };

    // Four columns: the kind shown, the error's kind or "-", the value's canonical text or
    // "-", and the label. The label is written first, in a text of its own, as the columns
    // before it depend on what is shown.
    class TsvLines final : public PresentedOutcomeSink {
    public:
        explicit TsvLines(LineWriter& writer) : writer_(writer) {}
        std::string& label() { return label_; }
        void presented(const ShownOutcome& shown) override {
            std::string& buffer = writer_.buffer_;
            buffer.append(outcome_kind_name(shown.shown_kind));
            if (shown.error_kind) {
                buffer.push_back('\t');
                buffer.append(error_kind_name(*shown.error_kind));
                buffer.push_back('\t');
            } else {
                buffer.append("\t-\t");
            }
            if (shown.word) {
                buffer.append(to_canonical_text(Number::integer(*shown.word)));
                buffer.push_back('\t');
            } else if (shown.real) {
                buffer.append(to_canonical_text(Number::real(*shown.real)));
                buffer.push_back('\t');
            } else if (shown.wide) {
                buffer.append(
                    to_canonical_text(Number::integer(arithmetic::wide_integer(*shown.wide))));
                buffer.push_back('\t');
            } else if (shown.value) {
                buffer.append(to_canonical_text(*shown.value));
                buffer.push_back('\t');
            } else {
                buffer.append("-\t");
            }
            if (shown.is_result()) {
                buffer.append(label_);
            } else {
                writer_.some_message_ = true;
                append_one_line(buffer, label_, true);
            }
            label_.clear();
            writer_.end_line();
        }

    private:
        LineWriter& writer_;
        std::string label_; // kept from one line to the next, with its room
    };

    // The clipboard's text in place of the label, or an empty line and the message on the
    // error output, after the lines before it.
    class ClipboardLines final : public PresentedOutcomeSink {
    public:
        explicit ClipboardLines(LineWriter& writer) : writer_(writer) {}
        void presented(const ShownOutcome& shown) override {
            std::string& buffer = writer_.buffer_;
            const std::string_view label = std::string_view(buffer).substr(shown.label_start);
            if (const auto copied = shown.clipboard(label)) {
                buffer.resize(shown.label_start);
                append_one_line(buffer, *copied, false);
            } else {
                writer_.some_message_ = true;
                std::string message(kProgramPrefix);
                append_one_line(message, label, false);
                buffer.resize(shown.label_start);
                writer_.flush();
                writer_.err_ << message << '\n';
            }
            writer_.end_line();
        }

    private:
        LineWriter& writer_;
    };

    // The everyday line fits the room the block has and does not fill it: the rest is
    // apart, so that a line end needs no registers saved.
    void end_line() {
        const std::size_t size = buffer_.size() + 1;
        if (size > buffer_.capacity() || size >= kOutputBlock) [[unlikely]] {
            end_line_and_flush();
            return;
        }
        buffer_.push_back('\n');
    }

    [[gnu::noinline]] void end_line_and_flush() {
        buffer_.push_back('\n');
        if (buffer_.size() >= kOutputBlock) {
            flush();
        }
    }

    void tell_outside_io() {
        if (outside_io_) {
            outside_io_();
        }
    }

    std::ostream& out_;
    std::ostream& err_;
    const DisplayOptions display_;
    const DefinitionsSource& definitions_;
    const OutsideIoObserver& outside_io_;
    std::string buffer_;
    bool some_message_ = false;
    LabelLines label_lines_{*this};
    TsvLines tsv_lines_{*this};
    ClipboardLines clipboard_lines_{*this};
    PresentedOutcomeSink& form_;
    std::string& label_out_; // where the pipeline writes each label
};

// A record gathered across input blocks. One longer than a formula may be is refused by
// the evaluation whatever it holds, but for whether it is all UTF-8 (a text that is not
// is refused as such): so, whatever a line's length, only its head is kept, cut where a
// character begins, and the rest is only checked for UTF-8 as it goes by. Its stand-in,
// that head with a byte that is never UTF-8 when the rest was not, is then refused just
// as the whole record would be.
class PendingRecord {
public:
    // A record too long always keeps its head.
    bool empty() const { return kept_.empty(); }

    void append(std::string_view piece) {
        if (too_long_) {
            rest_.take(piece);
            return;
        }
        if (kept_.size() + piece.size() <= kKeptBytes) {
            kept_.append(piece);
            return;
        }
        // One byte past the head, so that the cut can look where the next character starts.
        const std::size_t taken = kKeptBytes + 1 - kept_.size();
        kept_.append(piece.substr(0, taken));
        std::size_t cut = kKeptBytes;
        for (int back = 0; back < 3 && is_continuation_byte(kept_[cut]); ++back) {
            --cut;
        }
        rest_.take(std::string_view(kept_).substr(cut));
        kept_.resize(cut);
        too_long_ = true;
        rest_.take(piece.substr(taken));
    }

    // The record, or the stand-in of one too long; valid until the next change.
    std::string_view text() {
        if (too_long_ && !rest_.valid_so_far_and_whole()) {
            kept_.push_back(kNeverUtf8);
        }
        return kept_;
    }

    void clear() {
        kept_.clear();
        too_long_ = false;
        rest_ = Utf8Check();
    }

private:
    // Past the formula limit by more than a character and a carriage return.
    static constexpr std::size_t kKeptBytes = kMaxFormulaBytes + 8;
    static constexpr char kNeverUtf8 = '\xff';

    static bool is_continuation_byte(char c) {
        return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    }

    // Whether a text taken in pieces is UTF-8. A text cut just before bytes that begin a
    // character is UTF-8 exactly when each part is: each piece is checked in place up to
    // its last character, whose bytes wait for the next piece.
    class Utf8Check {
    public:
        void take(std::string_view piece) {
            if (!valid_) {
                return;
            }
            // The bytes that end the character begun in the last piece.
            std::size_t first = 0;
            while (first < piece.size() && first < 4 && is_continuation_byte(piece[first])) {
                ++first;
            }
            waiting_.append(piece.substr(0, first));
            piece.remove_prefix(first);
            if (piece.empty()) {
                valid_ = waiting_.size() <= 4;
                return;
            }
            valid_ = is_valid_utf8(waiting_);
            waiting_.clear();
            std::size_t last = piece.size();
            for (std::size_t k = piece.size(); k-- > 0 && piece.size() - k <= 4;) {
                if (!is_continuation_byte(piece[k])) {
                    last = k;
                    break;
                }
            }
            valid_ = valid_ && is_valid_utf8(piece.substr(0, last));
            waiting_.assign(piece.substr(last));
        }

        bool valid_so_far_and_whole() const { return valid_ && is_valid_utf8(waiting_); }

    private:
        std::string waiting_; // at most the bytes of one character
        bool valid_ = true;
    };

    std::string kept_;
    Utf8Check rest_;
    bool too_long_ = false;
};

// A stream's records: what its buffer holds, or else what a read of it gives.
class StreamInput final : public RecordInput {
public:
    explicit StreamInput(std::istream& in) : in_(in) {}
    bool at_hand() override { return in_.rdbuf()->in_avail() > 0; }
    std::optional<std::size_t> read(char* into, std::size_t room) override {
        if (in_.peek() == std::istream::traits_type::eof()) {
            if (in_.bad()) {
                return std::nullopt;
            }
            return 0;
        }
        const std::streamsize got = in_.readsome(into, static_cast<std::streamsize>(room));
        if (in_.bad()) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(got);
    }

private:
    std::istream& in_;
};

// The bytes past a block's end that find_separator and separator_bits may read: as many
// separators are put there, so that the first one stops find_separator.
constexpr std::size_t kSeparatorScan = 64;

// The first separator from `from` on, where one is sure to come within the bytes that
// may be read; a vector step at a time, as most records are a few tens of bytes, shorter
// than a call to the library's search costs.
const char* find_separator(const char* from, char separator) {
#ifdef __SSE2__
    const __m128i wanted = _mm_set1_epi8(separator);
    for (;; from += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
        if (hits != 0) {
            return from + std::countr_zero(hits);
        }
    }
#else
    while (*from != separator) {
        ++from;
    }
    return from;
#endif
}

// Which of the 64 bytes from `from` on are separators: bit k for byte k.
std::uint64_t separator_bits(const char* from, char separator) {
    std::uint64_t bits = 0;
#ifdef __SSE2__
    const __m128i wanted = _mm_set1_epi8(separator);
    for (int k = 0; k < 4; ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * k));
        const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
        bits |= std::uint64_t{hits} << (16 * k);
    }
#else
    for (int k = 0; k < 64; ++k) {
        bits |= std::uint64_t{from[k] == separator ? 1u : 0u} << k;
    }
#endif
    return bits;
}

// A record as a formula: a line loses the carriage return of a CRLF line end.
inline void evaluate_record(std::string_view record, char separator, LineWriter& writer) {
    if (separator == '\n' && !record.empty() && record.back() == '\r') {
        record.remove_suffix(1);
    }
    writer.evaluate(record);
}

// The records that end before `end`, from `start` on, each evaluated; where the rest
// begins. The separators are found 64 bytes at a time and taken from the bits that tell
// where they are, so that whether the next one is near costs a mispredicted branch once
// in 64 bytes rather than about once a record. A loop of its own, which keeps its few
// values in registers across the calls.
const char* evaluate_whole_records(const char* start, const char* end, char separator,
                                   LineWriter& writer) {
    for (const char* chunk = start; chunk < end; chunk += 64) {
        std::uint64_t bits = separator_bits(chunk, separator);
        const auto left = static_cast<std::size_t>(end - chunk);
        if (left < 64) {
            bits &= (std::uint64_t{1} << left) - 1; // the separators put past the end
        }
        for (; bits != 0; bits &= bits - 1) {
            const char* const found = chunk + std::countr_zero(bits);
            evaluate_record(std::string_view(start, static_cast<std::size_t>(found - start)),
                            separator, writer);
            start = found + 1;
        }
    }
    return start;
}

// Records end at the separator; the last one needs none. Lines also lose the carriage
// return of a CRLF line end. Whatever input is at hand is taken, up to a block at a
// time, and the lines so far are written out before waiting for more: a batch goes in
// big blocks, and a person typing at a terminal sees each answer at once. False when the
// input could not be read.
bool evaluate_records(RecordInput& in, char separator, LineWriter& writer) {
    PendingRecord pending;
    // Only the bytes read, and the separators put after them, are ever looked at: zeroing
    // a megabyte first would cost more than a short batch takes.
    const std::unique_ptr<char[]> block =
        std::make_unique_for_overwrite<char[]>(kInputBlock + kSeparatorScan);
    bool readable = true;
    while (true) {
        if (!in.at_hand()) {
            writer.flush();
        }
        const std::optional<std::size_t> got = in.read(block.get(), kInputBlock);
        writer.input_taken();
        if (!got || *got == 0) {
            readable = got.has_value();
            break;
        }
        const char* const end = block.get() + *got;
        std::memset(block.get() + *got, separator, kSeparatorScan);
        const char* start = block.get();
        if (!pending.empty()) {
            // The record begun in the blocks before ends in this one, or goes on.
            const char* const found = find_separator(start, separator);
            pending.append(std::string_view(start, static_cast<std::size_t>(found - start)));
            if (found == end) {
                continue;
            }
            evaluate_record(pending.text(), separator, writer);
            pending.clear();
            start = found + 1;
        }
        start = evaluate_whole_records(start, end, separator, writer);
        pending.append(std::string_view(start, static_cast<std::size_t>(end - start)));
    }
    if (!pending.empty()) {
        evaluate_record(pending.text(), separator, writer);
    }
    return readable;
}

// The evaluator with its definitions given by `definitions`; each read of `in` and each
// write to `out` is told to `outside_io`.
int run_eval_cli(const std::vector<std::string>& args, RecordInput& in, std::ostream& out,
                 std::ostream& err, const DefinitionsSource& definitions,
                 const OutsideIoObserver& outside_io) {
    const ParsedArguments parsed = parse_eval_arguments(args);
    if (!parsed.usage_error.empty()) {
        err << kProgramPrefix << parsed.usage_error << '\n' << kUsage;
        return kEvalExitUsageError;
    }
    const EvalOptions& options = parsed.options;
    if (options.help) {
        out << kUsage;
        out.flush();
        return out ? kEvalExitAllResults : kEvalExitUsageError;
    }

    if (options.version) {
        out << "norvique-eval " << NORVIQUE_VERSION << '\n';
        out.flush();
        return out ? kEvalExitAllResults : kEvalExitUsageError;
    }

    LineWriter writer(out, err, options, definitions, outside_io);
    if (!options.formulas.empty()) {
        for (const std::string& formula : options.formulas) {
            writer.evaluate(formula);
        }
    } else {
        if (!evaluate_records(in, options.null_records ? '\0' : '\n', writer)) {
            writer.flush();
            err << kProgramPrefix << "lecture impossible de l'entrée standard\n";
            return kEvalExitUsageError;
        }
    }
    writer.flush();
    out.flush();
    if (!out) {
        err << kProgramPrefix << "écriture impossible sur la sortie standard\n";
        return kEvalExitUsageError;
    }
    return writer.some_message() ? kEvalExitSomeMessage : kEvalExitAllResults;
}

} // namespace

int run_eval_program(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                     std::ostream& err, const std::filesystem::path& definitions_file) {
    // The file as it is at each evaluation, as far as anyone outside can tell: the cache
    // looks for changes after each read of the input and each write of the output, and
    // opens the file again only when it did change.
    DefinitionsCache cache(definitions_file, CacheChecks::after_outside_io);
    return run_eval_program(args, in, out, err, cache);
}

int run_eval_program(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                     std::ostream& err, DefinitionsCache& cache) {
    StreamInput records(in);
    return run_eval_program(args, records, out, err, cache);
}

int run_eval_program(const std::vector<std::string>& args, RecordInput& in, std::ostream& out,
                     std::ostream& err, DefinitionsCache& cache) {
    const DefinitionsSource definitions(
        [&cache]() -> const ResolvedDefinitions& { return cache.resolved(); });
    return run_eval_cli(args, in, out, err, definitions, [&cache] { cache.note_outside_io(); });
}

} // namespace norvique
