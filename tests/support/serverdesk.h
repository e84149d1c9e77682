#pragma once
// A desktop test with a map server of its own (WMS and WFS), and the user's
// server list that names it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/deskcase.h"
#include "tests/support/mapserver.h"

class ServerDeskCase : public DeskCase {
  protected:
    void SetUp() override {
        ORV_REQUIRE_MAP_SERVER();
        DeskCase::SetUp();
        if (DeskNotReady()) return;
        std::string why;
        ASSERT_TRUE(server_.Start(&why)) << why;
    }
    // The user's list of WMS servers (or WFS servers) with the test server
    // alone in it, as its default; the list file's path, "" when it could not
    // be written.
    std::string WriteServerList(bool wfs) {
        std::error_code made;
        std::filesystem::create_directories(options.configHome + "/orvane", made);
        const std::string file =
            options.configHome + (wfs ? "/orvane/OVWFSServers.xml" : "/orvane/OVWMSServers.xml");
        const std::string root = wfs ? "OV_WFS_ServerList" : "OV_WMS_ServerList";
        const bool written = WriteTextFile(
            file, "<?xml version=\"1.0\"?>\n<" + root + " version=\"1.0\"><Server><HTTP>" + server_.Url() +
                      "</HTTP><Description>Test server</Description><Default/></Server></" + root + ">\n");
        return written ? file : "";
    }
    TestMapServer server_;
};
