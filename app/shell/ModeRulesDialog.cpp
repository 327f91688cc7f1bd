// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ModeRulesDialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>

#include "platform/foreground.h"
#include "shell/FilePicker.h"
#include "shell/ModeNote.h"
#include "ui_xml_dlg_moderules.h"
#include "vtui/UiFont.h"

namespace MOUSEFUCTION {
// The program name is a plain item in column 0. The mode is a QComboBox placed as the cell widget
// of column 1.
CModeRulesDialog::CModeRulesDialog(const std::vector<ModeRule>& rules, QWidget* parent) : SHostDialog(parent) {
  Ui::xml_dlg_moderules form;
  SetUpDialog(form, tr("Switch modes by program"));
  m_list = form.list_rules;
  m_list->setColumnCount(2);
  m_list->setHorizontalHeaderLabels({tr("Program"), tr("Mode")});
  m_list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  m_list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
  m_list->setColumnWidth(1, 170);
  m_list->verticalHeader()->hide();
  m_list->verticalHeader()->setDefaultSectionSize(26);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  // Program names stay read-only. A row's mode changes only through its combobox.
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setFont(vtui::UiFont(12));
  m_list->setStyleSheet(QStringLiteral(
      "QTableWidget { border: 1px solid #cfd6e1; border-radius: 6px; gridline-color: #eef1f6; color: #1b2230;"
      " selection-background-color: #e8efff; selection-color: #1b2230; }"
      "QHeaderView::section { background: #f2f4f8; border: none; border-bottom: 1px solid #dde2ea;"
      " padding: 4px 8px; color: #5a6476; }"));
  for (const ModeRule& rule : rules) {
    AddRule(rule.program);
    SetMode(m_list->rowCount() - 1, rule.mode);
  }
  // AddRule selects every row it adds. Clearing the selection here leaves no row chosen, so the
  // minus button removes nothing until the user picks one.
  m_list->clearSelection();
  OnCommand(QStringLiteral("btn_addrule"), [this](QWidget* button) { ShowAddMenu(button); });
  OnCommand(QStringLiteral("btn_delrule"), [this](QWidget*) { RemoveChosenRule(); });
  OnCommand(QStringLiteral("btn_OK"), [this](QWidget*) { EndDialog(vtui::kDialogOk); });
  OnCommand(QStringLiteral("btn_CANCEL"), [this](QWidget*) { EndDialog(vtui::kDialogCancel); });
}

// Rows are read top to bottom. The combobox index is used as the mode, because AddRule fills the
// items in mode order 0 to kModeCount-1. A row without a combobox gives mode 0.
std::vector<ModeRule> CModeRulesDialog::Rules() const {
  std::vector<ModeRule> rules;
  for (int row = 0; row < m_list->rowCount(); ++row) {
    const auto* mode = qobject_cast<const QComboBox*>(m_list->cellWidget(row, 1));
    rules.push_back({m_list->item(row, 0)->text().toStdWString(), mode ? mode->currentIndex() : 0});
  }
  return rules;
}

// An empty name adds nothing. Rows are matched with platform::SameProgramName, not by plain
// equality. A new combobox starts at its first item, Mode 1.
void CModeRulesDialog::AddRule(const std::wstring& program) {
  if (program.empty()) return;
  int row = RowOf(program);
  if (row < 0) {
    row = m_list->rowCount();
    m_list->insertRow(row);
    m_list->setItem(row, 0, new QTableWidgetItem(QString::fromStdWString(program)));
    auto* mode = new QComboBox(m_list);
    for (int index = 0; index < kModeCount; ++index) mode->addItem(ModeDisplayName(index));
    mode->setFont(vtui::UiFont(12));
    m_list->setCellWidget(row, 1, mode);
  }
  m_list->selectRow(row);
}

void CModeRulesDialog::SetMode(int row, int mode) {
  if (auto* box = qobject_cast<QComboBox*>(m_list->cellWidget(row, 1))) box->setCurrentIndex(mode);
}

// currentRow() can still point at a row after the selection was cleared. Checking isRowSelected
// means only a row that is really chosen gets removed.
void CModeRulesDialog::RemoveChosenRule() {
  const int row = m_list->currentRow();
  if (row >= 0 && m_list->selectionModel()->isRowSelected(row)) m_list->removeRow(row);
}

int CModeRulesDialog::RowOf(const std::wstring& program) const {
  for (int row = 0; row < m_list->rowCount(); ++row) {
    if (platform::SameProgramName(m_list->item(row, 0)->text().toStdWString(), program)) return row;
  }
  return -1;
}

std::vector<std::wstring> CModeRulesDialog::ProgramsWithWindows() const {
  std::vector<std::wstring> names;
  for (const platform::ProgramInFront& program : platform::ProgramsWithWindows()) names.push_back(program.name);
  return names;
}

// The menu has one entry per program, a separator only when there are programs, then the browse
// entry. Each lambda copies its program name. The menu opens at the button's lower-left corner.
void CModeRulesDialog::ShowAddMenu(QWidget* button) {
  QMenu menu(this);
  menu.setFont(vtui::UiFont(12));
  for (const std::wstring& program : ProgramsWithWindows()) {
    menu.addAction(QString::fromStdWString(program), this, [this, program] { AddRule(program); });
  }
  if (!menu.isEmpty()) menu.addSeparator();
  menu.addAction(tr("Browse for a program…"), this, [this] { Browse(); });
  menu.exec(button->mapToGlobal(QPoint(0, button->height())));
}

void CModeRulesDialog::Browse() {
  // A cancelled pick returns an empty path and adds nothing. Only the file name is kept, not its
  // folder.
  const QString path = PickExistingFile(this, tr("Choose a program"), QStringLiteral("/usr/bin"), tr("Programs (*)"));
  if (!path.isEmpty()) AddRule(QFileInfo(path).fileName().toStdWString());
}

}  // namespace MOUSEFUCTION
