// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/FilePicker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSortFilterProxyModel>

namespace MOUSEFUCTION {

// The dialog lives on the stack and is destroyed when the function returns, and the proxy model
// goes with it because it is reparented to the dialog.
QString PickExistingFile(QWidget* parent, const QString& title, const QString& folder, const QString& nameFilter,
                         const QString& defaultSuffix, QSortFilterProxyModel* rows) {
  // A folder that does not exist would leave the picker somewhere arbitrary, so the home folder is
  // used instead.
  QFileDialog picker(parent, title, QDir(folder).exists() ? folder : QDir::homePath());
  picker.setFileMode(QFileDialog::ExistingFile);
  picker.setAcceptMode(QFileDialog::AcceptOpen);
  picker.setNameFilter(nameFilter);
  if (!defaultSuffix.isEmpty()) picker.setDefaultSuffix(defaultSuffix);
  if (rows) {
    rows->setParent(&picker);
    picker.setProxyModel(rows);
  }
  // Cancel, or an accept with no selection, returns an empty QString.
  if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty()) return {};
  // The system's own separators: what Windows programs store and show ("C:\\Talks\\slides.exe").
  return QDir::toNativeSeparators(QFileInfo(picker.selectedFiles().constFirst()).absoluteFilePath());
}

}  // namespace MOUSEFUCTION
