#pragma once
// The ads-and-analytics service. This build talks to no network: set-up is recorded locally
// so that the game's start-up flow (set up once when the game starts) can be checked. The
// record is the current engine's (Engine::adsAnalytics), so each engine's run starts afresh.
#include <string>

namespace bm {

struct AdsAnalyticsState {
  int initializeCalls = 0;
};

namespace AdsAnalytics {
/// One-time set-up; later calls are counted but change nothing.
void initialize();
bool initialized();
int initializeCalls();
void reset();  // for a fresh run on the same engine in tests
}  // namespace AdsAnalytics

}  // namespace bm
