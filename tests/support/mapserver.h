#pragma once
// A map server for the WMS and WFS tests: MapServer's CGI program behind a
// small HTTP server on 127.0.0.1 and a free port, over fixtures it makes in a
// private folder (regions and towns, EPSG:4326 and EPSG:3857, the regions
// queryable; tests/support/mapserv_http.py says what each route answers).
// The object stops the server when it goes out of scope.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/progrun.h"

// Whether MapServer and Python's shapefile module are there; why not when not.
bool MapServerToolsPresent(std::string* why);

class TestMapServer {
  public:
    TestMapServer() = default;
    ~TestMapServer() { Stop(); }
    TestMapServer(const TestMapServer&) = delete;
    TestMapServer& operator=(const TestMapServer&) = delete;

    // Makes the fixtures and starts serving; false with the reason.
    bool Start(std::string* why);
    void Stop();
    int Port() const { return port_; }
    // "http://127.0.0.1:PORT/ROUTE?" (the routes: wms, html, exception,
    // wrongtype, truncated, silent, redirect).
    std::string Url(const std::string& route = "wms") const;
    const std::string& Folder() const { return folder_; }
    // The requests it was sent so far (path and query), oldest first.
    std::vector<std::string> Requests() const;
    // Fetches a URL with Python's standard library into a file (the server's
    // own answer, for comparing with what the program shows).
    bool Fetch(const std::string& url, const std::string& file, std::string* why) const;

  private:
    ChildProcess child_;
    std::string folder_;
    int port_ = 0;
};

// Skips a test whose map server tools are missing, or fails it where they
// must be there (CI=true, ORV_REQUIRE_TOOLS=1).
#define ORV_REQUIRE_MAP_SERVER()                           \
    do {                                                   \
        std::string orvMissing_;                           \
        if (!MapServerToolsPresent(&orvMissing_)) {        \
            if (OrvToolsRequired()) FAIL() << orvMissing_; \
            GTEST_SKIP() << orvMissing_;                   \
        }                                                  \
    } while (0)

// One map server for a test suite: started before the suite's first test,
// stopped after its last; each test needs the tools and a running server.
class MapServerSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!MapServerToolsPresent(nullptr)) return;
        server_ = new TestMapServer;
        started_ = server_->Start(&startError_);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
        started_ = false;
    }
    void SetUp() override {
        ORV_REQUIRE_MAP_SERVER();
        ASSERT_TRUE(started_) << startError_;
    }
    // Whether the test goes on after SetUp (not skipped, nothing failed).
    bool Ready() const { return !IsSkipped() && !HasFatalFailure(); }
    static inline TestMapServer* server_ = nullptr;
    static inline bool started_ = false;
    static inline std::string startError_;
};
