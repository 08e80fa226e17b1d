// Notices of changes to the document, for a view that shows it. Insertions,
// removals and resets come in before/after pairs, so a Qt model can call its
// begin/end row functions around the change.
#pragma once

#include <string>

namespace provendex {

class ListObserver {
 public:
  virtual ~ListObserver() = default;

  virtual void LinesAboutToBeInserted(int /*first*/, int /*last*/) {}
  virtual void LinesInserted() {}
  virtual void LinesAboutToBeRemoved(int /*first*/, int /*last*/) {}
  virtual void LinesRemoved() {}
  virtual void LinesAboutToBeReset() {}
  virtual void LinesReset() {}
  // The text of a line was rewritten in place.
  virtual void LineChanged(int /*index*/) {}
  // The selection flag of a line changed.
  virtual void SelectionChanged(int /*index*/, bool /*selected*/) {}
  virtual void StatusTextChanged(const std::string& /*text*/) {}
  // The window caption, which the application title always follows.
  virtual void CaptionChanged(const std::string& /*caption*/) {}
};

}  // namespace provendex
