#pragma once
// A virtual X display for a whole end-to-end test program: register it with
// ::testing::AddGlobalTestEnvironment(new sys_test::VirtualDisplayEnvironment).

#include <gtest/gtest.h>

#include <string>

#include "platform/sys/tests/support/x_session.h"

namespace sys_test {

class VirtualDisplayEnvironment : public ::testing::Environment {
 public:
  explicit VirtualDisplayEnvironment(int width = 1024, int height = 768) : m_width(width), m_height(height) {}
  void SetUp() override {
    std::string failure = m_display.Start(m_width, m_height);
    ASSERT_TRUE(failure.empty()) << failure;
  }
  void TearDown() override {
    const std::string ended = m_display.Ended();
    m_display.Stop();
    EXPECT_EQ(ended, "") << "the virtual display went away while the tests ran";
  }

 private:
  int m_width;
  int m_height;
  VirtualDisplay m_display;
};

}  // namespace sys_test
