#pragma once
// The link that is open while text is read.

#include <string>

// Number of the next link; only grows, across documents and viewers.
extern int NextLinkId;

class TUrlTarget {
 public:
  std::string Url;
  std::string Target;
  int LinkId = 0;    // shared by all runs of one link
  int TabIndex = 0;  // the link's TABINDEX, 0 when none

  void SetLink(const std::string& url, const std::string& target) {
    Url = url;
    Target = target;
    LinkId = NextLinkId++;
  }
  void CopyLink(const TUrlTarget& other) {
    Url = other.Url;
    Target = other.Target;
    LinkId = other.LinkId;
    TabIndex = other.TabIndex;
  }
  void ResetLink() {
    Url.clear();
    Target.clear();
    LinkId = 0;
    TabIndex = 0;
  }
};
