#pragma once
// What the benchmarks in bench/ share on top of Google Benchmark: their own few flags, a default
// number of repetitions with min and median aggregates, and a markdown table of the results that
// the benchmark writes itself, with the build it measured named, so that two builds' tables (or
// rows, with --append) stand side by side.
//
//   --table FILE    write the table to FILE ("-": standard output) once every benchmark has run
//   --append        add this run's rows (and its line of conditions) to the table already in FILE
//   --build NAME    name the build in the table (a commit, "before", "after"); default "unnamed"
//
// Every --benchmark_* flag goes to Google Benchmark (--benchmark_filter, --benchmark_repetitions,
// --benchmark_out=FILE.json, ...); without --benchmark_repetitions each benchmark runs
// kDefaultRepetitions times.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

#ifndef BOTMARCH_BUILD_TYPE
#define BOTMARCH_BUILD_TYPE "unknown build type"
#endif

namespace bm::bench {

constexpr int kDefaultRepetitions = 5;

struct Flags {
  std::string table;  // "" = no table
  bool append = false;
  std::string build = "unnamed";
  bool repetitionsGiven = false;        // --benchmark_repetitions on the command line
  std::vector<std::string> positional;  // the benchmark's own quick arguments
};

/// Hands the --benchmark_* flags to Google Benchmark and reads ours, with at most
/// `maxPositional` quick arguments; a wrong command line is a message with `usage` on stderr and
/// exit status 2.
inline Flags parseFlags(int argc, char** argv, const char* usage, size_t maxPositional) {
  Flags f;
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]).starts_with("--benchmark_repetitions")) f.repetitionsGiven = true;
  benchmark::Initialize(&argc, argv);  // takes out the flags it knows
  auto fail = [&](const std::string& message) {
    std::fprintf(stderr, "%s: %s\n%s", argv[0], message.c_str(), usage);
    std::exit(2);
  };
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&](std::string_view name, std::string& out) {
      if (a == name) {
        if (i + 1 >= argc) fail(std::string(name) + " needs a value");
        out = argv[++i];
        return true;
      }
      if (a.starts_with(name) && a.substr(name.size()).starts_with("=")) {
        out = std::string(a.substr(name.size() + 1));
        return true;
      }
      return false;
    };
    if (value("--table", f.table) || value("--build", f.build)) continue;
    if (a == "--append") {
      f.append = true;
    } else if (a.starts_with("-")) {
      fail("unknown option \"" + std::string(a) + "\"");
    } else {
      f.positional.emplace_back(a);
    }
  }
  if (f.positional.size() > maxPositional) fail("unexpected argument \"" + f.positional[maxPositional] + "\"");
  if (f.append && (f.table.empty() || f.table == "-")) fail("--append needs --table FILE");
  if (f.build.empty() || f.build.find('|') != std::string::npos || f.build.find('\n') != std::string::npos)
    fail("--build needs a name without \"|\" or line breaks");
  return f;
}

/// A positional argument as a whole number of at least `min`, or `fallback` when not given.
inline int positionalNumber(const Flags& f, size_t index, int fallback, int min, const char* what) {
  if (index >= f.positional.size()) return fallback;
  const std::string& text = f.positional[index];
  char* end = nullptr;
  long n = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || n < min || n > 100'000'000) {
    std::fprintf(stderr, "%s needs a whole number from %d to 100000000, got \"%s\"\n", what, min, text.c_str());
    std::exit(2);
  }
  return static_cast<int>(n);
}

inline double minOf(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

inline double medianOf(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

/// Repetitions (unless the command line gives them) and a min aggregate beside Google
/// Benchmark's mean, median and standard deviation.
inline benchmark::internal::Benchmark* repeated(benchmark::internal::Benchmark* b, const Flags& f) {
  if (!f.repetitionsGiven) b->Repetitions(kDefaultRepetitions);
  return b->ComputeStatistics("min", minOf);
}

/// The results of every benchmark that ran, as the display reporter is shown them.
class Collector : public benchmark::BenchmarkReporter {
 public:
  struct Result {
    std::string label;
    std::vector<benchmark::BenchmarkReporter::Run> repetitions;
    std::map<std::string, benchmark::BenchmarkReporter::Run> aggregates;  // "min", "median", ...
  };

  Collector() : display_(benchmark::CreateDefaultDisplayReporter()) {}
  bool ReportContext(const Context& context) override {
    cpus_ = context.cpu_info.num_cpus;
    return display_->ReportContext(context);
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) {
        failed_ = true;
        continue;
      }
      Result& result = at(r.run_name.str());
      result.label = r.report_label.empty() ? r.run_name.function_name : r.report_label;
      if (r.run_type == Run::RT_Aggregate)
        result.aggregates[r.aggregate_name] = r;
      else
        result.repetitions.push_back(r);
    }
    display_->ReportRuns(runs);
  }
  void Finalize() override { display_->Finalize(); }

  const std::vector<Result>& results() const { return results_; }
  bool failed() const { return failed_; }
  int cpus() const { return cpus_; }

 private:
  Result& at(const std::string& name) {
    for (size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name) return results_[i];
    names_.push_back(name);
    return results_.emplace_back();
  }
  std::unique_ptr<benchmark::BenchmarkReporter> display_;
  std::vector<std::string> names_;
  std::vector<Result> results_;
  bool failed_ = false;
  int cpus_ = 0;
};

/// One column of the table: a figure of every repetition (the time per iteration, or a user
/// counter), shown as "min / median" or as the median alone.
struct Column {
  std::string heading;
  std::string counter;  // "" = the wall-clock time per iteration, in the benchmark's unit
  int decimals = 3;
  bool minAndMedian = true;
};

inline double figure(const benchmark::BenchmarkReporter::Run& r, const std::string& counter) {
  if (counter.empty()) return r.GetAdjustedRealTime();
  auto c = r.counters.find(counter);
  return c == r.counters.end() ? 0.0 : c->second.value;
}

/// min and median of a column over the repetitions; from the aggregates when the repetitions
/// were not reported (--benchmark_report_aggregates_only).
inline std::pair<double, double> minAndMedian(const Collector::Result& r, const std::string& counter) {
  if (r.repetitions.empty()) {
    auto get = [&](const char* stat) {
      auto a = r.aggregates.find(stat);
      return a == r.aggregates.end() ? 0.0 : figure(a->second, counter);
    };
    return {get("min"), get("median")};
  }
  std::vector<double> v;
  for (const auto& rep : r.repetitions) v.push_back(figure(rep, counter));
  return {minOf(v), medianOf(v)};
}

/// 10000 as "10,000".
inline std::string withThousands(long long n) {
  std::string digits = std::to_string(n < 0 ? -n : n), text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return (n < 0 ? "-" : "") + text;
}

inline std::string fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

/// Which processors this process may run on, as the table's conditions tell it.
inline std::string affinityText(int cpusOnMachine) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return "processors unknown";
  std::vector<int> mine;
  for (int i = 0; i < CPU_SETSIZE; ++i)
    if (CPU_ISSET(i, &set)) mine.push_back(i);
  if (static_cast<int>(mine.size()) >= cpusOnMachine)
    return "not pinned, " + std::to_string(cpusOnMachine) + " processors";
  std::string text = mine.size() == 1 ? "pinned to processor " : "pinned to processors ";
  for (size_t i = 0; i < mine.size(); ++i) text += (i ? "," : "") + std::to_string(mine[i]);
  return text + " of " + std::to_string(cpusOnMachine);
}

struct Table {
  std::string title;        // the file's heading
  std::string description;  // what is measured, and how
  std::string rowHeading;   // the first column: each benchmark's label
  std::vector<Column> columns;
  std::string conditions;  // this run's own conditions (frames, repetitions, ...)
};

/// Writes (or with --append extends) the table of `flags.table`, or says why it cannot.
inline Result<> writeTable(const Flags& flags, const Collector& collected, const Table& t) {
  std::string header = "| build | " + t.rowHeading + " |";
  std::string rule = "|---|---|";
  for (const Column& c : t.columns) {
    header += " " + c.heading + " |";
    rule += "---|";
  }
  std::string rows;
  for (const Collector::Result& r : collected.results()) {
    rows += "| " + flags.build + " | " + r.label + " |";
    for (const Column& c : t.columns) {
      auto [min, median] = minAndMedian(r, c.counter);
      rows +=
          " " + (c.minAndMedian ? fixed(min, c.decimals) + " / " : std::string()) + fixed(median, c.decimals) + " |";
    }
    rows += "\n";
  }
  char when[32];
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M UTC", &utc);
  int64_t repetitions = 0;
  for (const Collector::Result& r : collected.results())
    repetitions = std::max(repetitions, r.repetitions.empty() ? r.aggregates.begin()->second.repetitions
                                                              : r.repetitions.front().repetitions);
  const std::string run = "- " + flags.build + ": " + when + ", " + BOTMARCH_BUILD_TYPE + ", " + t.conditions + ", " +
                          std::to_string(repetitions) + (repetitions == 1 ? " repetition, " : " repetitions, ") +
                          affinityText(collected.cpus()) + ".\n";

  std::string text;
  if (flags.append) {
    std::ifstream in(flags.table);
    std::stringstream old;
    old << in.rdbuf();
    std::string before = old.str();
    size_t at = before.find(header + "\n" + rule + "\n");
    if (!in || at == std::string::npos) return Error{flags.table, "", "holds no table of this benchmark to add to"};
    // The rows go below the table's last row; the run's line at the end of the file.
    size_t end = at;
    while (end < before.size() && before[end] == '|') {
      size_t line = before.find('\n', end);
      end = line == std::string::npos ? before.size() : line + 1;
    }
    text = before.substr(0, end) + rows + before.substr(end);
    if (!text.ends_with("\n")) text += "\n";
    text += run;
  } else {
    text = "# " + t.title + "\n\n" + t.description + "\n\n" + header + "\n" + rule + "\n" + rows + "\n" +
           "Written by the benchmark itself (`--table`): min / median over the repetitions (a single " +
           "figure: the median), each column on its own. Runs:\n\n" + run;
  }
  if (flags.table == "-") {
    std::cout << text << std::flush;
    if (!std::cout) return Error{"standard output", "", "cannot write the table"};
    return {};
  }
  std::ofstream out(flags.table, std::ios::trunc);
  out << text;
  out.close();
  if (!out) return Error{flags.table, "", "cannot write the file"};
  return {};
}

/// Runs the registered benchmarks and writes the table: the exit status of the benchmark.
inline int runAndWrite(const Flags& flags, const Table& table) {
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  if (collector.failed()) return 1;
  if (flags.table.empty()) return 0;
  if (collector.results().empty()) {
    std::fprintf(stderr, "%s: no benchmark ran, so there is no table to write\n", flags.table.c_str());
    return 1;
  }
  if (Result<> written = writeTable(flags, collector, table); !written) {
    std::fprintf(stderr, "%s\n", written.message().c_str());
    return 1;
  }
  return 0;
}

}  // namespace bm::bench
