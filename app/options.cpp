#include "options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bm {

namespace {

// The help text, in pieces: what both executables take, and what only the windowed one does.
constexpr const char* kGameIntro = R"(botmarch: lead a robot army along the track.

Usage: botmarch [options]
       botmarch check [--content DIR] FILE...        check level files against the game's rules
       botmarch preview LEVEL --out PNG [--content DIR]
                                                     draw a level (a file or a number) from above
       botmarch icon PNG [--size WxH] [--content DIR]
                                                     draw the game's icon in a window

Without --headless the game opens a window and plays from the first level. The designer's
tools, check and preview, are described in docs/level-tools.md; the icon in docs/install.md.

  --headless             run without a window, sound or GPU (for tests and tools)
)";

constexpr const char* kHeadlessIntro = R"(botmarch-headless: lead a robot army along the track, without a window.

Usage: botmarch-headless [options]
       botmarch-headless check [--content DIR] FILE...  check level files against the game's rules

Runs the game as "botmarch --headless" does, with the same reports and scene dumps, from an
executable built without the window, sound and GPU libraries: it starts sooner and runs where
none of them is installed. --headless and --mute are accepted and change nothing. The level
preview draws with cairo, which this executable leaves out: use "botmarch preview".

)";

constexpr const char* kRunOptions =
    R"(  --level N              start at level N of the project's level list, counted from 0:
                         --level 0 is the first level, titled Level 1 (default 0; N from 0
                         to 9999, and it must be in the list)
  --level-file PATH      start with a level file that need not be in the level list
)";

constexpr const char* kGameFrames =
    R"(  --frames N             stop after N frames, N from 0 to 100000000 (default: the input
                         script's "frames", else headless 600 and windowed until closed; a
                         window runs N from 1)
  --dt SECONDS           fixed frame time, 0.0001 to 1 (headless default 1/60; windowed
                         default: real time)
)";

constexpr const char* kHeadlessFrames =
    R"(  --frames N             stop after N frames, N from 0 to 100000000 (default: the input
                         script's "frames", else 600)
  --dt SECONDS           fixed frame time, 0.0001 to 1 (default 1/60)
)";

constexpr const char* kDataOptions =
    R"(  --input PATH           input script: joystick, pointer, "Mouse X", keys and button presses
                         by frame (see docs/input-script.md)
  --autoplay             the game steers the army by itself (see docs/autoplay.md); headless
                         without --frames it plays until the level is won or lost (at most
                         100000 frames); the report gains "autoplay": outcome, robots left
  --report PATH          write a JSON summary of the run at the end ("-" = standard output)
  --dump-scene PATH      write every scene object with its components' fields at the end, as JSON
  --content DIR          folder holding project.json (default: the game's content folder, or
                         the BOTMARCH_CONTENT environment variable)
  --seed N               seed of the game's random numbers, 0 to 18446744073709551615
                         (default 1); every level load starts that level's draws afresh from it
)";

constexpr const char* kWindowOptions =
    R"(  --size WxH             window size in pixels, each from 64 to 8192 (default 540x960, portrait)
  --fullscreen           fill the screen
  --mute                 no sound
  --screenshot PATH      windowed: write a PNG of the last frame (with --frames N) and exit
  --record PATH          windowed: write the run's input and frame times, frame by frame, as an
                         input script; "--headless --input PATH" replays the run exactly
  --show-fps             windowed: show the frames a second, over the last second, in a corner

Keys in the window: left and right arrows or A and D steer, P pauses and resumes, R restarts
the level now playing, Escape quits.
)";

constexpr const char* kGameRules = R"(  --help                 show this text

Values follow their option, as "--frames 10" or "--frames=10"; each option is given at most
once. These cannot be combined: --level with --level-file; --autoplay with --input; --headless
with --fullscreen, --size, --screenshot, --record or --show-fps; --size with --fullscreen.
--screenshot needs --frames. --report, --dump-scene, --screenshot and --record each need a file
of their own.

Exit status: 0 when the run completed, 1 when the game failed at run time (a level that could
not be loaded during play, no display for a window), 2 for a wrong command line or wrong data.
)";

constexpr const char* kHeadlessRules = R"(  --help                 show this text

Values follow their option, as "--frames 10" or "--frames=10"; each option is given at most
once. --level cannot be combined with --level-file, nor --autoplay with --input; the window's
options (--size, --fullscreen, --screenshot, --record, --show-fps) are refused, as "botmarch
--headless" refuses them. --report and --dump-scene each need a file of their own.

Exit status: 0 when the run completed, 1 when the game failed at run time (a level that could
not be loaded during play), 2 for a wrong command line or wrong data.
)";

}  // namespace

const char* usageText(Executable exe) {
  static const std::string game =
      std::string(kGameIntro) + kRunOptions + kGameFrames + kDataOptions + kWindowOptions + kGameRules;
  static const std::string headless =
      std::string(kHeadlessIntro) + kRunOptions + kHeadlessFrames + kDataOptions + kHeadlessRules;
  return (exe == Executable::Game ? game : headless).c_str();
}

namespace {

// The limits the help text gives.
constexpr long long kMaxFrames = 100'000'000;  // 19 days of play at 60 frames a second
constexpr int kMaxLevel = 9999;
constexpr double kMinDt = 0.0001, kMaxDt = 1.0;
constexpr int kMinSide = 64, kMaxSide = 8192;

/// A refused command line: CLI11 carries it out of its parse, and main prints it as it is.
[[noreturn]] void refuse(const std::string& message) { throw CLI::ValidationError(message); }

// Numbers are read here, not by CLI11: its own conversion (2.1) reads "010" as octal and "0x10"
// as hex, and lets an unsigned value wrap ("-1") or stop at the largest one (a number past
// 2^64). This takes decimal digits (and for floats a decimal fraction and exponent) and nothing
// else, and refuses what does not fit the type.
template <class T>
bool readNumber(std::string_view text, T& out) {
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc{} && stop == end && !text.empty();
}

template <class T>
T numberIn(const std::string& option, const std::string& text, T min, T max, const char* what) {
  T n{};
  if (!readNumber(text, n) || !(n >= min && n <= max)) {  // written so that NaN fails too
    std::ostringstream m;
    m << option << " needs " << what << " from " << min << " to " << max << ", got \"" << text << "\"";
    refuse(m.str());
  }
  return n;
}

/// "WxH" with both sides whole numbers in range, and nothing before, between or after.
std::pair<int, int> sizeIn(const std::string& option, const std::string& text) {
  size_t x = text.find_first_of("xX");
  int w = 0, h = 0;
  if (x == std::string::npos || !readNumber(std::string_view(text).substr(0, x), w) ||
      !readNumber(std::string_view(text).substr(x + 1), h) || w < kMinSide || h < kMinSide || w > kMaxSide ||
      h > kMaxSide)
    refuse(option + " needs WIDTHxHEIGHT in pixels, each from " + std::to_string(kMinSide) + " to " +
           std::to_string(kMaxSide) + ", got \"" + text + "\"");
  return {w, h};
}

/// An option that takes one value. CLI11 gathers what the command line gave it (none when the
/// value is missing, several when the option is repeated); `store` checks the one value and
/// keeps it, or refuses it.
CLI::Option* addValue(CLI::App& app, const std::string& name, std::function<void(const std::string&)> store) {
  return app
      .add_option_function<std::vector<std::string>>(
          name,
          [name, store = std::move(store)](const std::vector<std::string>& given) {
            if (given.size() > 1) refuse(name + " is given more than once");
            if (given.empty() || given[0].empty()) refuse(name + " needs a value");
            store(given[0]);
          })
      ->expected(0, 1)  // a missing value reaches `store`'s check instead of CLI11's wording
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

template <class T, class Set>
CLI::Option* addNumber(CLI::App& app, const std::string& name, T min, T max, const char* what, Set set) {
  return addValue(app, name, [=](const std::string& v) { set(numberIn(name, v, min, max, what)); });
}

/// A flag takes no value: CLI11 would read "--mute=false" as "not muted", which no one writes
/// on purpose. Refused before CLI11 sees it.
void refuseFlagValues(const CLI::App& app, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--") break;
    size_t eq = a.find('=');
    if (!a.starts_with("--") || eq == std::string_view::npos) continue;
    std::string name(a.substr(0, eq));
    const CLI::Option* o = app.get_option_no_throw(name);
    if (o && o->get_expected_max() == 0) refuse(name + " takes no value, got \"" + std::string(a) + "\"");
  }
}

/// Whether a command line names `option`, bare or with "=value", before any "--".
bool namesOption(const std::vector<char*>& args, std::string_view option) {
  for (size_t i = 1; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--") break;
    if (a == option || (a.starts_with(option) && a.substr(option.size()).starts_with("="))) return true;
  }
  return false;
}

}  // namespace

Result<Options> parseOptions(int argc, char** argv, Executable exe) {
  Options o;
  // botmarch-headless reads its command line as "botmarch --headless ..." (unless it names
  // --headless itself): the same rules and messages hold for both.
  std::vector<char*> args(argv, argv + argc);
  static char programName[] = "botmarch-headless", headlessFlag[] = "--headless";
  if (args.empty()) args.push_back(programName);  // CLI11 takes the first word for the program's name
  if (exe == Executable::HeadlessOnly && !namesOption(args, "--headless")) args.insert(args.begin() + 1, headlessFlag);
  argc = static_cast<int>(args.size());
  argv = args.data();

  CLI::App app;
  app.set_help_flag("-h,--help");
  app.allow_extras();  // told below in our own words
  CLI::Option* headless = app.add_flag("--headless", o.headless);
  CLI::Option* fullscreen = app.add_flag("--fullscreen", o.fullscreen);
  app.add_flag("--mute", o.mute);
  CLI::Option* level = addNumber(app, "--level", 0, kMaxLevel, "a whole number", [&](int n) { o.level = n; });
  CLI::Option* levelFile = addValue(app, "--level-file", [&](const std::string& v) { o.levelFile = v; });
  CLI::Option* frames =
      addNumber(app, "--frames", 0LL, kMaxFrames, "a whole number", [&](long long n) { o.frames = n; });
  addNumber(app, "--dt", kMinDt, kMaxDt, "seconds", [&](double s) {
    o.dt = static_cast<float>(s);
    o.dtGiven = true;
  });
  addValue(app, "--input", [&](const std::string& v) { o.inputScript = v; });
  app.add_flag("--autoplay", o.autoplay);
  addValue(app, "--report", [&](const std::string& v) { o.reportPath = v; });
  addValue(app, "--dump-scene", [&](const std::string& v) { o.dumpPath = v; });
  addValue(app, "--content", [&](const std::string& v) { o.contentDir = v; });
  addNumber(app, "--seed", uint64_t{0}, std::numeric_limits<uint64_t>::max(), "a whole number",
            [&](uint64_t n) { o.seed = n; });
  CLI::Option* size = addValue(app, "--size", [&](const std::string& v) {
    auto [w, h] = sizeIn("--size", v);
    o.width = w;
    o.height = h;
  });
  CLI::Option* screenshot = addValue(app, "--screenshot", [&](const std::string& v) { o.screenshotPath = v; });
  CLI::Option* record = addValue(app, "--record", [&](const std::string& v) { o.recordPath = v; });
  CLI::Option* showFps = app.add_flag("--show-fps", o.showFps);

  level->excludes(levelFile);
  headless->excludes(fullscreen)->excludes(size)->excludes(screenshot)->excludes(record)->excludes(showFps);
  size->excludes(fullscreen);
  screenshot->needs(frames);

  try {
    refuseFlagValues(app, argc, argv);
    app.parse(argc, argv);
    if (std::vector<std::string> rest = app.remaining(); !rest.empty()) {
      const std::string& a = rest.front();
      refuse((a.starts_with("-") && a.size() > 1 ? "unknown option \"" : "unexpected argument \"") + a +
             "\" (see --help)");
    }
    if (o.autoplay && !o.inputScript.empty())
      refuse("--autoplay excludes --input: the autopilot steers the army, not a script");
    // A window shows at least the frame it opens with.
    if (!o.headless && o.frames == 0) refuse("--frames 0 needs --headless: a window runs at least 1 frame");
    const std::pair<const char*, const std::string*> outputs[] = {{"--report", &o.reportPath},
                                                                  {"--dump-scene", &o.dumpPath},
                                                                  {"--screenshot", &o.screenshotPath},
                                                                  {"--record", &o.recordPath}};
    for (size_t i = 0; i < std::size(outputs); ++i)
      for (size_t j = i + 1; j < std::size(outputs); ++j)
        if (!outputs[i].second->empty() && *outputs[i].second == *outputs[j].second)
          refuse(std::string(outputs[i].first) + " and " + outputs[j].first + " both write \"" + *outputs[i].second +
                 "\"");
  } catch (const CLI::CallForHelp&) {
    o.help = true;
  } catch (const CLI::ParseError& e) {  // ours, and CLI11's "--a excludes --b", "--a requires --b"
    return refusal(e.what());
  }
  return o;
}

}  // namespace bm
