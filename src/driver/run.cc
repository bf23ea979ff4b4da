#include "driver/run.h"

#include <new>
#include <utility>

#include "driver/listfile.h"
#include "driver/options.h"
#include "expand/engine.h"
#include "expand/process_file.h"
#include "host/read_data.h"
#include "host/screen_data.h"
#include "render/colour_codes.h"
#include "render/host_language.h"

namespace tolvek {

namespace {
Failure run_mode(const Options& o, const ListFile& list, const HostData& host, Expander& expander,
                 FileSystem& fs, const StageFor& stage) {
  if (o.makedls) {
    const std::string_view gfilesdir = host.syscfg.text(field(kConfigrec, "gfilesdir"));
    if (Failure f =
            process_file("UPLOAD.INP", join_dir(gfilesdir, "UPLOAD.MSG"), expander, fs, stage))
      return f;
    return process_file("DOWNLOAD.INP", join_dir(gfilesdir, "DOWNLOAD.MSG"), expander, fs, stage);
  }
  if (o.uselist != 0) return run_list(list, expander, fs, stage);
  return process_file(o.infn, o.outfn, expander, fs, stage);
}
}  // namespace

int run(std::span<const std::string_view> args, FileSystem& fs, Clock& clock, DiskSpace& disks,
        Console& console, Console& errors) {
  if (const LongOption asked = long_option(args); asked != LongOption::none) {
    console.write(kBanner);
    if (asked == LongOption::help) {
      console.write(kFullUsage);
    } else {
      console.write("tolvek " + std::string(kVersionNumber) + "\n");
    }
    return kExitOk;
  }
  const Options options = scan_options(args);
  if (options.help) {
    console.write(kBanner);
    console.write(kUsage);
    return kExitUsage;
  }
  Failure failure;
  bool screen_on_output = false;
  try {
    // A list file is read whole first: whether one of its pairs writes to standard output
    // decides where the banner and the messages go. A list that cannot be read is reported
    // only once the host data are, which fail first.
    const bool list_mode = !options.makedls && options.uselist != 0;
    const Expected<ListFile> list =
        list_mode ? read_list(options.listfile, fs) : Expected<ListFile>(ListFile{});
    // The caller's screen on standard output holds the screen and nothing else.
    screen_on_output = !options.makedls && (list_mode ? list && list->writes_standard_output()
                                                      : options.outfn == kStandardOutputName);
    if (!screen_on_output) console.write(kBanner);
    const Expected<HostData> host_data = read_data(options.handoff, fs);
    failure = !host_data ? host_data.error() : !list ? list.error() : Failure{};
    if (!failure) {
      const HostData& host = *host_data;
      Expander expander(ValueContext{host, clock, disks});
      expander.set_formatted(options.formatted);
      // With /A every output is written through the caller's colours and the host's language.
      StageFor stage;
      std::unique_ptr<HostLanguage> language;
      if (options.colour) {
        const CallerColours colours = caller_colours(host);
        language = std::make_unique<HostLanguage>(
            ValueContext{host, clock, disks}, [&host, &fs] { return read_screen_data(host, &fs); },
            colours.ansi);
        stage = [colours, &language](WriteFile& out) {
          return std::make_unique<ColourStage>(out, colours, language.get());
        };
      }
      failure = run_mode(options, *list, host, expander, fs, stage);
    }
  } catch (const std::bad_alloc&) {
    // Unwinding has discarded the output being written; the previous one stays.
    failure = run_failure::out_of_memory();
  }
  (screen_on_output ? errors : console).write(failure.message);
  return failure.code;
}

}  // namespace tolvek
