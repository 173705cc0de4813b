// Whole-process tests of the bridge under faults: a host that goes away in
// the middle of an answer, stops reading, or answers with absurd nesting;
// standard descriptors closed at start or non-blocking; input lines of
// 100 MB, lines too large to hold, and nesting 100,000 levels deep.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <atomic>
#include <condition_variable>
#include <future>
#include <iostream>
#include <mutex>
#include <thread>

#include "bridge_process.h"
#include "scripted_host.h"
#include "socket_faults.h"
#include "socket_server.h"

namespace zorvs_mcp::testing {
namespace {

using zorvs::hostsim::ConnectionLines;
using zorvs::hostsim::SocketServer;

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// The "message" of an answer's "error", or "" when the line has none.
std::string error_message(const std::string& line) {
  boost::system::error_code ec;
  boost::json::value answer = boost::json::parse(line, ec);
  const auto* object = ec ? nullptr : answer.if_object();
  const auto* error = object ? object->if_contains("error") : nullptr;
  const auto* message =
      error && error->is_object() ? error->get_object().if_contains("message") : nullptr;
  return message && message->is_string() ? std::string(message->get_string()) : "";
}

std::string echoed(int id, std::string_view method) {
  return "{\"id\":" + std::to_string(id) + ",\"jsonrpc\":\"2.0\",\"result\":{\"echo\":\"" +
         std::string(method) + "\"}}";
}

std::string request(int id, std::string_view method) {
  return "{\"id\":" + std::to_string(id) + ",\"method\":\"" + std::string(method) + "\"}";
}

// Waits until `fd` has something to read or has ended.
void wait_readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

// Lines that reached a raw host, per connection.
class Transcript {
 public:
  void add(size_t connection, std::string line) {
    std::lock_guard lock(mutex_);
    if (lines_.size() <= connection) lines_.resize(connection + 1);
    lines_[connection].push_back(std::move(line));
  }
  std::vector<Lines> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Lines> lines_;
};

// Records and echoes every line until the connection ends.
void echo_lines(size_t connection, ConnectionLines& lines, Transcript& transcript) {
  while (auto line = lines.read_line()) {
    transcript.add(connection, *line);
    if (!lines.write(echo_answer(*line).bytes)) return;
  }
}

class FaultTest : public ::testing::Test {
 protected:
  BridgeProcess::Environment env() const {
    // Launching is blocked so that an unreachable host is answered at once.
    return {{"HOME", home.path()}, {"ZORVS_SHIM_NO_AUTOLAUNCH", "1"}};
  }
  std::string socket() const { return app_data_dir(home.path()) + "/mcp.sock"; }

  // What the bridge answers a plain request while no host listens.
  std::string unreachable_text() const {
    Finished done = run_bridge(request(0, "x") + "\n", env());
    return error_message(done.out);
  }

  TempDir home;
};

// The host writes part of an answer line and then either closes the
// connection, which ends the stream (the cut line is an unusable answer and
// the connection stays until a write finds it dead), or resets it, which is
// a failed read (the host counts as gone at once).
TEST_F(FaultTest, HostGoingAwayInTheMiddleOfAnAnswer) {
  enum class Outcome { FromHost, Failed, Unreachable };
  struct Case {
    const char* name;
    std::string partial;  // what the host writes of its answer to "cut"
    bool reset;
    std::vector<Outcome> answers_to_cut_and_two_pings;
    Lines second_connection;
  };
  const std::string init = "{\"id\":1,\"method\":\"initialize\"}";
  const Case cases[] = {
      {"close after half a line",
       "{\"id\":2,\"result\":\"cut sh",
       false,
       {Outcome::Failed, Outcome::Unreachable, Outcome::FromHost},
       {init, request(4, "ping")}},
      {"reset after half a line",
       "{\"id\":2,\"result\":\"cut sh",
       true,
       {Outcome::Unreachable, Outcome::FromHost, Outcome::FromHost},
       {init, request(3, "ping"), request(4, "ping")}},
      {"reset before any answer",
       "",
       true,
       {Outcome::Unreachable, Outcome::FromHost, Outcome::FromHost},
       {init, request(3, "ping"), request(4, "ping")}},
  };
  const std::string gone = unreachable_text();
  ASSERT_FALSE(gone.empty());
  const bool resets = closing_unread_resets();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.reset && !resets) {
      std::cout << "skipped: closing a Unix socket does not reset here\n";
      continue;
    }
    Transcript transcript;
    auto host = SocketServer::start(socket(), [&](size_t connection, int fd) {
      ConnectionLines lines(fd);
      if (connection > 0) return echo_lines(connection, lines, transcript);
      auto first = lines.read_line();  // initialize
      if (!first || !lines.write(echo_answer(*first).bytes)) return;
      wait_readable(fd);  // "cut" has arrived; with a reset it stays unread
      if (!c.partial.empty()) lines.write(c.partial);
      if (c.reset) {
        reset_on_close(fd);
      } else {
        (void)lines.read_line();
      }
    });
    ASSERT_TRUE(host);
    Finished done = run_bridge(init + "\n" + request(2, "cut") + "\n" + request(3, "ping") + "\n" +
                                   request(4, "ping") + "\n",
                               env());
    host->stop();
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(done.err, "");
    Lines out = split_lines(done.out);
    ASSERT_EQ(out.size(), 4u) << done.out;
    EXPECT_EQ(out[0], echoed(1, "initialize"));
    for (size_t i = 0; i < 3; ++i) {
      const int id = static_cast<int>(i) + 2;
      switch (c.answers_to_cut_and_two_pings[i]) {
        case Outcome::FromHost:
          EXPECT_EQ(out[i + 1], echoed(id, "ping"));
          break;
        case Outcome::Failed:
          EXPECT_THAT(error_message(out[i + 1]),
                      StartsWith("invalid response body: EOF while parsing a string at line 1 "
                                 "column "));
          break;
        case Outcome::Unreachable:
          EXPECT_EQ(error_message(out[i + 1]), gone) << out[i + 1];
          break;
      }
    }
    // The new connection begins with the replayed initialize request.
    auto connections = transcript.lines();
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_THAT(connections[1], ElementsAreArray(c.second_connection));
  }
}

// The queue of bytes received but not read on `fd`, once it stops growing:
// the writer is then blocked on a full socket.
int queue_when_writer_blocks(int fd) {
  int previous = -1, steady = 0;
  while (steady < 3) {
    std::this_thread::sleep_for(30ms);
    int queued = 0;
    ::ioctl(fd, FIONREAD, &queued);
    steady = queued == previous ? steady + 1 : 0;
    previous = queued;
  }
  return previous;
}

// Opened once by one thread, waited for by others.
class Gate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

TEST_F(FaultTest, WaitsForAHostThatStopsReadingAndGoesOnWhenItReads) {
  const std::string big =
      "{\"id\":1,\"method\":\"big\",\"params\":{\"blob\":\"" + std::string(8 << 20, 'b') + "\"}}";
  std::promise<int> blocked;
  Gate reading;
  Transcript transcript;
  auto host = SocketServer::start(socket(), [&](size_t connection, int fd) {
    if (connection > 0) return;  // the bridge must not give up and reconnect
    wait_readable(fd);
    blocked.set_value(queue_when_writer_blocks(fd));
    reading.wait();
    ConnectionLines lines(fd);
    echo_lines(connection, lines, transcript);
  });
  ASSERT_TRUE(host);
  struct OpenOnExit {
    Gate& gate;
    ~OpenOnExit() { gate.open(); }
  } open_on_exit{reading};  // so that the host ends however the test does
  BridgeProcess bridge(bridge_executable(), env());
  bridge.send(big + "\n" + request(2, "small") + "\n");

  auto queued = blocked.get_future();
  ASSERT_EQ(queued.wait_for(60s), std::future_status::ready);
  // The bridge is stuck in the middle of writing the request and has
  // answered nothing: it waits for the host without a time limit.
  const int queued_bytes = queued.get();
  EXPECT_GT(queued_bytes, 0);
  EXPECT_LT(static_cast<size_t>(queued_bytes), big.size());
  EXPECT_EQ(bridge.read_line(1ms), std::nullopt);  // anything written would be there already

  reading.open();
  EXPECT_EQ(bridge.read_line(), echoed(1, "big"));
  EXPECT_EQ(bridge.read_line(), echoed(2, "small"));
  Finished done = bridge.finish();
  host->stop();
  EXPECT_EQ(done.status, 0);
  auto connections = transcript.lines();
  ASSERT_EQ(connections.size(), 1u);
  ASSERT_EQ(connections[0].size(), 2u);
  EXPECT_TRUE(connections[0][0] == big) << "the request arrived altered";
  EXPECT_EQ(connections[0][1], request(2, "small"));
}

// A descriptor found closed at start is opened on /dev/null; were it left
// closed, the host connection would take its number, and answers or the
// error line would go to the host.
TEST_F(FaultTest, StandardDescriptorsClosedAtStart) {
  struct Case {
    std::vector<int> closed;
    Lines out;
    std::string err;
    Lines reaching_host;
  };
  const std::string bad_line = "\xFF";
  const std::string input = request(1, "a") + "\n{\"method\":\"notifications/x\"}\n" +
                            request(2, "b") + "\n" + bad_line + "\n" + request(3, "c") + "\n";
  const Lines relayed = {request(1, "a"), "{\"method\":\"notifications/x\"}", request(2, "b")};
  const std::string utf8_error =
      "[zorvs-mcp] stdin read error: stream did not contain valid UTF-8\n";
  const Case cases[] = {
      {{0}, {}, "", {}},
      {{1}, {}, utf8_error, relayed},
      {{2}, {echoed(1, "a"), echoed(2, "b")}, "", relayed},
      {{0, 1, 2}, {}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.closed));
    auto host = start_echo_host(socket());
    BridgeProcess bridge(bridge_executable(), env(), c.closed);
    bridge.send(input);
    Finished done = bridge.finish();
    host->stop();
    EXPECT_EQ(done.status, 0);
    EXPECT_THAT(split_lines(done.out), ElementsAreArray(c.out));
    EXPECT_EQ(done.err, c.err);
    auto connections = host->transcript();
    if (c.reaching_host.empty()) {
      EXPECT_THAT(connections, IsEmpty());
    } else {
      EXPECT_THAT(connections, ElementsAre(ElementsAreArray(c.reaching_host)));
    }
  }
}

// A line is collected whole whatever its length, and relayed unaltered.
TEST_F(FaultTest, HundredMegabyteLine) {
  const std::string head = "{\"id\":1,\"method\":\"big\",\"params\":\"";
  const std::string tail = "\"}";
  const size_t blob_size = 100 << 20;
  std::string input;
  input.reserve(head.size() + blob_size + 64);
  input.append(head).append(blob_size, 'm').append(tail).append("\n");
  const std::string_view big = std::string_view(input).substr(0, input.size() - 1);
  input += request(2, "after") + "\n";

  std::atomic<bool> big_arrived_whole = false;
  Transcript transcript;  // all but the big line
  auto host = SocketServer::start(socket(), [&](size_t connection, int fd) {
    ConnectionLines lines(fd);
    while (auto line = lines.read_line()) {
      if (line->size() > blob_size) {
        big_arrived_whole = *line == big;
        line = request(1, "big");  // what echo_answer needs of it
      } else {
        transcript.add(connection, *line);
      }
      if (!lines.write(echo_answer(*line).bytes)) return;
    }
  });
  ASSERT_TRUE(host);
  Finished done = run_bridge(input, env());
  host->stop();
  EXPECT_EQ(done.status, 0);
  EXPECT_THAT(split_lines(done.out), ElementsAre(echoed(1, "big"), echoed(2, "after")));
  EXPECT_TRUE(big_arrived_whole);
  EXPECT_THAT(transcript.lines(), ElementsAre(ElementsAre(request(2, "after"))));
}

// Nesting far beyond the limit is a parse error, found without recursing
// through it, from the client as from the host.
TEST_F(FaultTest, NestingHundredThousandLevelsDeep) {
  constexpr size_t kDepth = 100000;
  std::string objects;
  for (size_t i = 0; i < kDepth; ++i) objects += "{\"a\":";
  objects += '1';
  objects.append(kDepth, '}');
  const Lines client_lines = {
      std::string(kDepth, '[') + std::string(kDepth, ']'),
      objects,
      std::string(kDepth, '['),
  };
  const std::string deep_answer = std::string(kDepth, '[') + std::string(kDepth, ']') + "\n";
  auto host = start_host(socket(), [&](size_t, const std::string& line) {
    if (line.find("\"deep\"") != std::string::npos) return Answer{deep_answer};
    return echo_answer(line);
  });
  std::string input;
  for (const std::string& line : client_lines) input += line + "\n";
  input += request(1, "deep") + "\n" + request(2, "after") + "\n";
  Finished done = run_bridge(input, env());
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.err, "");
  Lines out = split_lines(done.out);
  ASSERT_EQ(out.size(), client_lines.size() + 2);
  for (size_t i = 0; i < client_lines.size(); ++i) {
    EXPECT_THAT(error_message(out[i]),
                StartsWith("parse error: recursion limit exceeded at line 1 column "));
  }
  EXPECT_THAT(error_message(out[3]),
              StartsWith("invalid response body: recursion limit exceeded at line 1 column "));
  // The connection stays after an unusable answer.
  EXPECT_EQ(out[4], echoed(2, "after"));
  EXPECT_THAT(host->transcript(),
              ElementsAre(ElementsAre(request(1, "deep"), request(2, "after"))));
}

// The non-blocking flag belongs to the pipe, so a parent can set it on the
// bridge's standard input or output. A read or write that would block waits
// instead: an early read does not end the bridge, and answers that fill the
// pipe long before they are read arrive whole and in order.
TEST_F(FaultTest, NonBlockingStandardStreams) {
  auto nonblocking = [](int fd) {
    return [fd] { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); };
  };
  const std::string first_answer = split_lines(run_bridge(request(0, "x") + "\n", env()).out).at(0);
  auto answer = [&](int id) {
    std::string line = first_answer;
    return line.replace(line.find("\"id\":0,"), 7, "\"id\":" + std::to_string(id) + ",");
  };

  BridgeProcess waiting(bridge_executable(), env(), {}, {}, nonblocking(0));
  std::this_thread::sleep_for(100ms);  // the bridge reads before anything is written
  waiting.send(request(1, "x") + "\n");
  Finished done = waiting.finish();
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.err, "");
  EXPECT_THAT(split_lines(done.out), ElementsAre(answer(1)));

  constexpr int kRequests = 1000;  // some 250 KB of answers, far more than a pipe holds
  BridgeProcess flooding(bridge_executable(), env(), {}, {}, nonblocking(1));
  std::string input;
  Lines expected;
  for (int id = 1; id <= kRequests; ++id) {
    input += request(id, "x") + "\n";
    expected.push_back(answer(id));
  }
  flooding.send(input);
  std::this_thread::sleep_for(200ms);  // read late
  done = flooding.finish();
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.err, "");
  EXPECT_THAT(split_lines(done.out), ElementsAreArray(expected));
}

// Under a 128 MB address-space limit, a line of 160 MB cannot be held. From
// the host it is an unusable answer, and its connection is dropped, since
// the rest of it would be read as the next answer; from the client it ends
// the bridge as a read error does. Neither ends it abnormally.
TEST_F(FaultTest, LinesTooLargeToHold) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit under the limit";
#endif
  if (std::getenv("ZORVS_TEST_EMULATOR")) {
    GTEST_SKIP() << "the emulator's own mappings do not fit under the limit";
  }
  auto limited = [] {
    const rlimit limit{128 << 20, 128 << 20};
    setrlimit(RLIMIT_AS, &limit);
  };
  const std::string huge(160 << 20, 'm');

  auto host = start_host(socket(), [&](size_t, const std::string& line) {
    if (line.find("\"big\"") == std::string::npos) return echo_answer(line);
    return Answer{"{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":\"" + huge + "\"}\n"};
  });
  BridgeProcess from_host(bridge_executable(), env(), {}, {}, limited);
  from_host.send(request(1, "big") + "\n" + request(2, "after") + "\n");
  Finished done = from_host.finish();
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.err, "");
  EXPECT_THAT(
      split_lines(done.out),
      ElementsAre(
          "{\"error\":{\"code\":-32603,\"message\":\"invalid response body: Cannot allocate "
          "memory (os error 12)\"},\"id\":1,\"jsonrpc\":\"2.0\"}",
          echoed(2, "after")));
  EXPECT_THAT(host->transcript(),
              ElementsAre(ElementsAre(request(1, "big")), ElementsAre(request(2, "after"))));

  BridgeProcess from_client(bridge_executable(), env(), {}, {}, limited);
  std::thread writer([&] {
    from_client.send(request(3, "x") + "\n{\"id\":4,\"params\":\"" + huge + "\"}\n" +
                     request(5, "y") + "\n");
  });
  writer.join();  // ends when the bridge has read all or gone, failing the rest
  done = from_client.finish();
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.err, "[zorvs-mcp] stdin read error: Cannot allocate memory (os error 12)\n");
  EXPECT_THAT(split_lines(done.out), ElementsAre(echoed(3, "x")));
}

}  // namespace
}  // namespace zorvs_mcp::testing
