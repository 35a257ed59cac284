#pragma once
// The pipeline's general way alone, for the tests that hold its plain way to it; the
// program's callers always go through present_evaluation or write_presented_evaluation.

#include <string_view>

#include "evaluation_pipeline.h"

namespace norvique {

// The outcome present_evaluation gives, always the general way.
PresentedOutcome present_general_evaluation(std::string_view field_text,
                                            const DefinitionsSource& definitions,
                                            const DisplayOptions& options);

} // namespace norvique
