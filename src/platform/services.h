#pragma once
// The ads-and-analytics service. This build talks to no network: set-up is recorded locally
// so that the game's start-up flow (set up once when the game starts) can be checked.
#include <string>

namespace bm {

namespace AdsAnalytics {
/// One-time set-up; later calls are counted but change nothing.
void initialize();
bool initialized();
int initializeCalls();
void reset();  // for a fresh run in tests
}  // namespace AdsAnalytics

}  // namespace bm
