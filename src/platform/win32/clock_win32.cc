// The Windows local clock.
#include <windows.h>

#include "platform/clock.h"
#include "platform/timer.h"

namespace tolvek {

namespace {
class SystemClock final : public Clock {
 public:
  TimerReading read_timer() override {
    SYSTEMTIME t;
    GetLocalTime(&t);
    // One snapshot supplies all the fields, so the sum stays below a day: 23:59:59.999 gives
    // 86399.999.
    return reading_at(t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond + t.wMilliseconds / 1000.0);
  }
  CalendarDate today() override {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay};
  }
};
}  // namespace

Clock& system_clock() {
  // Built on the first call and kept until exit, so the reference stays valid.
  static SystemClock clock;
  return clock;
}

}  // namespace tolvek
