#pragma once
// The viewer side of form tests: takes submissions and records the events
// of the controls.

#include <string>
#include <vector>

#include "htmlview/tree/document_hooks.h"

namespace form_test {

struct Host : TDocumentHost {
  bool TakesFormSubmit() const override { return true; }
  void FormSubmit(const std::string& action, const std::string&, const std::string&, const std::string& method,
                  std::vector<std::string> results) override {
    ++Submits;
    Action = action;
    Method = method;
    Results = std::move(results);
  }
  void ObjectClick(TFormControlObj*, const std::string& text) override { Clicks.push_back(text); }
  void ObjectFocus(TFormControlObj*, const std::string& text) override { Focus.push_back(text); }
  void ObjectChange(TFormControlObj*, const std::string& text) override { Changes.push_back(text); }
  int Submits = 0;
  std::string Action, Method;
  std::vector<std::string> Results;
  std::vector<std::string> Clicks, Focus, Changes;
};

}  // namespace form_test
