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
  void ObjectBlur(TFormControlObj*, const std::string& text) override { Blurs.push_back(text); }
  // The file chooser: answers with BrowsedName when it is set.
  bool FileBrowse(TFormControlObj*, std::string& name) override {
    Browsed.push_back(name);
    if (BrowsedName.empty()) return false;
    name = BrowsedName;
    return true;
  }
  int Submits = 0;
  std::string Action, Method;
  std::vector<std::string> Results;
  std::vector<std::string> Clicks, Focus, Changes, Blurs;
  std::vector<std::string> Browsed;  // the edit texts the chooser was given
  std::string BrowsedName;
};

}  // namespace form_test
