// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rules of "Switch modes by program": a list of programs, each with the mode it gets while
// it is in front. A rule is added by choosing from the programs that have windows now or by
// browsing for a program file (the rule keeps the file's name); its mode is changed in its row;
// the chosen row is removed with the minus button.
//
// DoModal returns vtui::kDialogOk (1) for "OK" and vtui::kDialogCancel (2) otherwise; the
// caller takes Rules() and stores them. A program already in the list is not added twice: its
// row is chosen instead.
// Thread: the GUI thread.

#include <vector>

#include "settings/ModeFollow.h"
#include "settings/Profile.h"
#include "vtui/SHostDialog.h"

class QTableWidget;

namespace MOUSEFUCTION {

class CModeRulesDialog : public vtui::SHostDialog {
  Q_OBJECT

 public:
  CModeRulesDialog(const std::vector<ModeRule>& rules, QWidget* parent = nullptr);

  // The rules as the list shows them, in its order.
  std::vector<ModeRule> Rules() const;

  // Adds a rule for `program` in Mode 1 and chooses its row (or chooses the row it has).
  void AddRule(const std::wstring& program);
  void SetMode(int row, int mode);
  void RemoveChosenRule();
  QTableWidget* RuleList() const { return m_list; }

 protected:
  // The programs offered by the plus button; tests offer their own.
  virtual std::vector<std::wstring> ProgramsWithWindows() const;

 private:
  void ShowAddMenu(QWidget* button);
  void Browse();
  int RowOf(const std::wstring& program) const;

  QTableWidget* m_list = nullptr;
};

}  // namespace MOUSEFUCTION
