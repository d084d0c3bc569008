// The diagnostics: live-object counts per class between two reports, and the
// process report's call stack of every thread.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <future>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "framework/ProcessReport.h"
#include "platform/Files.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

namespace kx::test {
namespace {

class TCountedProbe : public TkxInterfacedObject {
  char FPayload[100] = {};
};

// The lines of one section of a class report, after its title and header.
std::vector<std::string> SectionLines(const std::string& report, const std::string& title) {
  std::vector<std::string> lines;
  std::istringstream in(report);
  std::string line;
  bool inside = false;
  int skip = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == title) {
      inside = true;
      skip = 2;  // the empty line and the header
      continue;
    }
    if (!inside) continue;
    if (skip > 0) {
      --skip;
      continue;
    }
    if (line.empty()) break;
    lines.push_back(line);
  }
  return lines;
}

// Class name -> "count delta size" of a section.
std::map<std::string, std::string> Rows(const std::vector<std::string>& lines) {
  std::map<std::string, std::string> rows;
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    std::string name, count, delta, size;
    fields >> name >> count >> delta >> size;
    rows[name] = count + " " + delta + " " + size;
  }
  return rows;
}

constexpr const char* Increased = "Active classes that have increased in number since last count:";
constexpr const char* Decreased = "Active classes that have decreased in number since last count:";
constexpr const char* All = "All Active classes:";

TEST(ActiveClassReport, ShowsWhatChangedSinceThePreviousReport) {
  std::vector<std::shared_ptr<TCountedProbe>> kept = {TkxInterfacedObject::Create<TCountedProbe>()};
  ActiveClassReport();
  const std::string second = ActiveClassReport();
  EXPECT_TRUE(SectionLines(second, Increased).empty()) << second;
  EXPECT_TRUE(SectionLines(second, Decreased).empty()) << second;
  const std::string third = ActiveClassReport();
  auto counts = [](const std::string& report) {
    std::map<std::string, std::string> result;
    for (const auto& [name, row] : Rows(SectionLines(report, All)))
      result[name] = row.substr(0, row.find(' '));
    return result;
  };
  EXPECT_EQ(counts(second), counts(third));

  for (int i = 0; i < 3; ++i) kept.push_back(TkxInterfacedObject::Create<TCountedProbe>());
  const std::string more = ActiveClassReport();
  const auto grown = Rows(SectionLines(more, Increased));
  ASSERT_TRUE(grown.count("TCountedProbe")) << more;
  EXPECT_EQ(grown.at("TCountedProbe"), "4 3 " + std::to_string(4 * sizeof(TCountedProbe)));

  kept.resize(1);
  const std::string fewer = ActiveClassReport();
  const auto shrunk = Rows(SectionLines(fewer, Decreased));
  ASSERT_TRUE(shrunk.count("TCountedProbe")) << fewer;
  EXPECT_EQ(shrunk.at("TCountedProbe").substr(0, 4), "1 -3");
  EXPECT_NE(fewer.find("Active Allocation Totals:"), std::string::npos);
  EXPECT_NE(fewer.find("TkxInterfacedObject (and descendents)"), std::string::npos);
}

TEST(ProcessReport, GivesTheCallStackOfEveryThread) {
  TTempFolder folder;
  const std::string program = ProgramFileName();
  const std::string target = "target=" + folder.Path() + "kestrin.ini";
  const char* argv[] = {program.c_str(), target.c_str()};
  SetCommandLine(2, argv);
  // Two threads waiting on a future, so that their stacks stand still.
  std::promise<void> release;
  std::shared_future<void> go = release.get_future().share();
  std::vector<std::thread> waiting;
  std::atomic<int> started{0};
  for (int i = 0; i < 2; ++i)
    waiting.emplace_back([&] {
      ++started;
      go.wait();
    });
  ASSERT_TRUE(WaitUntil([&] { return started.load() == 2; }));
  std::string report;
  ASSERT_TRUE(TryReadFileToString(WriteProcessReport(), report));
  release.set_value();
  for (std::thread& t : waiting) t.join();
  const char* self[] = {program.c_str()};
  SetCommandLine(1, self);

  // Each thread line is followed by its stack, with at least one frame.
  std::istringstream in(report);
  std::string line;
  int threads = 0;
  int withStack = 0;
  std::string previous;
  std::string stackOf;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("thread ", 0) == 0) ++threads;
    if (previous == "call stack:" && !line.empty() &&
        line.find("(no call stack") == std::string::npos)
      ++withStack;
    previous = line;
  }
  EXPECT_GE(threads, 3) << report;
  EXPECT_EQ(withStack, threads) << report;
}

}  // namespace
}  // namespace kx::test
