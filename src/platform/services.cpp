/*
 * A single process-wide counter backs every function here; being initialized just means it is
 * above zero.
 */
#include "platform/services.h"

namespace bm {
namespace {
int gCalls = 0;
}
void AdsAnalytics::initialize() { ++gCalls; }
bool AdsAnalytics::initialized() { return gCalls > 0; }
int AdsAnalytics::initializeCalls() { return gCalls; }
void AdsAnalytics::reset() { gCalls = 0; }
}  // namespace bm
