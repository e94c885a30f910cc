#pragma once

#include <kelo/testhost/TestHost.hpp>
#include <kelo/testhost/Value.hpp>

#include <gtest/gtest.h>

#include <memory>

// A fresh host with the module loaded, as a host script starts.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override { host = std::make_unique<kelo::testhost::TestHost>(VESK_QRV_MODULE, "vesk_qrv"); }
    void TearDown() override { host.reset(); }

    std::unique_ptr<kelo::testhost::TestHost> host;
};
