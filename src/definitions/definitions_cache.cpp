#include "definitions_cache.h"

#include <utility>

#include "change_watch.h"

namespace norvique {

DefinitionsCache::DefinitionsCache(std::filesystem::path path, CacheChecks checks)
    : path_(std::move(path)), watch_(std::make_unique<ChangeWatch>(path_)), checks_(checks) {}

DefinitionsCache::~DefinitionsCache() = default;

const Expected<Definitions, std::string>& DefinitionsCache::current() {
    // A failure of the reading (not of the bytes read) is not kept: it can end at any moment.
    if (kept_ && !check_due_ && !read_failed_) {
        return *kept_;
    }
    fresh_ = nullptr;
    check_due_ = checks_ == CacheChecks::every_load;
    // The events are taken first: whatever happens to the file after this point shows at
    // the next call, even when it happens during the read below.
    if (watch_->unchanged() && kept_ && !read_failed_) {
        return *kept_;
    }
    watch_->before_read();
    // What was resolved is kept, with the definitions it was resolved from, until the new
    // ones are resolved: the variables in front that did not change need not all be
    // resolved again. Only the last resolved definitions are kept so.
    if (resolved_) {
        earlier_resolved_.reset();
        earlier_.reset();
        earlier_ = std::move(kept_);
        earlier_resolved_ = std::move(resolved_);
    }
    resolved_.reset();
    kept_.reset();
    DefinitionsReading reading = read_definitions(path_);
    kept_ = std::make_unique<const Expected<Definitions, std::string>>(std::move(reading.loaded));
    read_failed_ = reading.read_failed;
    ++reads_;
    return *kept_;
}

const ResolvedDefinitions& DefinitionsCache::resolve_now() {
    const Expected<Definitions, std::string>& loaded = current();
    if (!resolved_) {
        if (earlier_resolved_ && loaded.ok()) {
            resolved_ = std::make_unique<ResolvedDefinitions>(loaded, *earlier_resolved_);
        } else {
            resolved_ = std::make_unique<ResolvedDefinitions>(loaded);
        }
        earlier_resolved_.reset();
        earlier_.reset();
    }
    fresh_ = check_due_ || read_failed_ ? nullptr : resolved_.get();
    return *resolved_;
}

} // namespace norvique
