/*
 * Counts set-up calls in a record fetched anew on every call, so answers follow whichever engine
 * is current.
 */
#include "platform/services.h"

#include "platform/engine.h"

namespace bm {
namespace {
AdsAnalyticsState& record() { return Engine::current().adsAnalytics(); }
}  // namespace
void AdsAnalytics::initialize() { ++record().initializeCalls; }
bool AdsAnalytics::initialized() { return record().initializeCalls > 0; }
int AdsAnalytics::initializeCalls() { return record().initializeCalls; }
// Zeroes the count, so initialized() is false until initialize() runs again.
void AdsAnalytics::reset() { record() = AdsAnalyticsState{}; }
}  // namespace bm
