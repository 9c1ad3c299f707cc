#pragma once
// Shared by the tests of the control layer: a shown form, message boxes
// answered by a recorder, and event pumping.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/form.h"

namespace platform::ui::testing {

struct Box {
  std::u16string text;
  std::u16string caption;
  unsigned flags = 0;
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application();
    SetMessageBoxHook([this](TWinControl*, const std::u16string& text, const std::u16string& caption, unsigned flags) {
      boxes.push_back(Box{text, caption, flags});
      return answer;
    });
    form = new TCustomForm(nullptr);
    form->SetBounds(10, 10, 400, 300);
    form->Show();
    QWidget* w = form->Widget();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    Pump();
  }
  void TearDown() override {
    delete form;
    Pump();
    SetMessageBoxHook(nullptr);
  }
  static void Pump() {
    for (int i = 0; i < 3; ++i) Application().ProcessMessages();
  }
  std::vector<Box> boxes;
  int answer = IDOK;
  TCustomForm* form = nullptr;
};

}  // namespace platform::ui::testing
