// The local wall clock (TZ respected).
#include <ctime>

#include "platform/clock.h"
#include "platform/timer.h"

namespace tolvek {

namespace {
class SystemClock final : public Clock {
 public:
  TimerReading read_timer() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    const int sec = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second shows as :59
    // Seconds since local midnight with the fraction kept: 01:00:30.5 gives 3630.5.
    const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + sec + now.tv_nsec / 1e9;
    return reading_at(seconds);
  }

  CalendarDate today() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 95 and 11 become 1995 and 12.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }
};
}  // namespace

Clock& system_clock() {
  // Built on the first call; every caller shares this one object.
  static SystemClock clock;
  return clock;
}

}  // namespace tolvek
