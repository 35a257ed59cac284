#include "definitions_cache.h"

#include <utility>

#include "change_watch.h"

namespace norvique {

DefinitionsCache::DefinitionsCache(std::filesystem::path path, CacheChecks checks)
    : path_(std::move(path)), watch_(std::make_unique<ChangeWatch>(path_)), checks_(checks) {}

DefinitionsCache::~DefinitionsCache() = default;

const Expected<Definitions, std::string>& DefinitionsCache::current() {
    if (kept_ && !check_due_) {
        return *kept_;
    }
    check_due_ = checks_ == CacheChecks::every_load;
    // The events are taken first: whatever happens to the file after this point shows at
    // the next call, even when it happens during the read below.
    if (watch_->unchanged() && kept_) {
        return *kept_;
    }
    watch_->before_read();
    resolved_.reset();
    kept_.reset();
    kept_.emplace(load_variables_and_functions(path_));
    ++reads_;
    return *kept_;
}

const ResolvedDefinitions& DefinitionsCache::resolved() {
    const Expected<Definitions, std::string>& loaded = current();
    if (!resolved_) {
        resolved_.emplace(loaded);
    }
    return *resolved_;
}

} // namespace norvique
