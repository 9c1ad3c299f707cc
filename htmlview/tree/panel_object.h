#pragma once
// The PANEL element: a blank panel control that the host application fills
// through the viewer's panel events, standing inline in a text run or
// floating at its side.

#include <functional>
#include <memory>
#include <string>

#include "htmlview/tree/section_base.h"

class TAttributeList;
class TCellBasic;

// The panel control. Off screen (left -4000) until the line painter places it.
class ThvPanel {
 public:
  ThvPanel();
  ~ThvPanel();
  ThvPanel(const ThvPanel&) = delete;
  ThvPanel& operator=(const ThvPanel&) = delete;

  // When false the panel is never shown; the create handler may clear it.
  bool PanelShown = true;

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetBounds(int left, int top, int width, int height);
  void SetWidth(int width);
  void SetHeight(int height);
  bool Visible() const;
  void Show();
  void Hide();
  // The component name; false when the control refuses it (kept unchanged).
  bool SetName(const std::string& name);
  const std::string& Name() const;
  void SetCaption(const std::string& caption);
  const std::string& Caption() const;
  platform::gfx::Color Color() const;
  void SetColor(platform::gfx::Color color);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// OnPanelCreate (sender, name, type, source, panel); OnPanelDestroy (sender, panel).
using TPanelCreateEvent =
    std::function<void(void* sender, const std::string& name, const std::string& type, const std::string& src,
                       ThvPanel* panel)>;
using TPanelDestroyEvent = std::function<void(void* sender, ThvPanel* panel)>;

class TPanelObj : public TFloatingObj {
 public:
  // Builds the panel from the PANEL element's attributes and joins the
  // document's Panels.
  TPanelObj(TSectionList* document, TCellBasic* cell, const TAttributeList& attributes, int position);
  // Calls OnPanelDestroy, frees the panel and leaves Panels.
  ~TPanelObj() override;

  void LayOutObject(TSectionList* document, platform::gfx::Canvas& canvas, TFontObj* fontRun,
                    int availWidth) override;

  TSectionList* Document;
  bool PaintedOnScreen = false;
  std::unique_ptr<ThvPanel> Panel;
  double Ratio = 0;
};
