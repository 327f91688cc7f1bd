// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/LaserPointSettingDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStandardPaths>

#include "shell/FilePicker.h"
#include "shell/ShellLog.h"
#include "ui_XML_DLGLASERPOINTSETTING.h"
#include "vtui/SGifPlayer.h"
#include "vtui/SkinPicture.h"
#include "vtui/SkinTable.h"


namespace MOUSEFUCTION {

// Both buttons that change the path end in ShowPath, which shows the path and plays it in the
// preview. OK and Cancel only end the dialog, and the caller reads ImagePath afterwards.
CLaserPointSettingDialog::CLaserPointSettingDialog(QWidget* parent) : SHostDialog(parent) {
  Ui::XML_DLGLASERPOINTSETTING form;
  SetUpDialog(form, tr("Laser pointer"));
  m_edit = form.edit;
  m_preview = form.pngview;
  // Nothing happens without a preview widget. A cancelled pick leaves the current path as it is.
  OnCommand(QStringLiteral("openfiledlgbtn"), [this](QWidget*) {
    if (!m_preview) return;
    const QString chosen = PickImage(PointerImageFolder());
    if (chosen.isEmpty()) return;
    m_strImagePath = chosen.toStdWString();
    ShowPath();
  });
  // Makes sure the default picture file exists in the user's pictures folder, then points the path
  // at that file.
  OnCommand(QStringLiteral("defaultbtn"), [this](QWidget*) {
    ProvideDefaultPointerImage();
    m_strImagePath = DefaultPointerImage().toStdWString();
    ShowPath();
  });
  OnCommand(QStringLiteral("okbtn"), [this](QWidget*) { EndDialog(vtui::kDialogOk); });
  OnCommand(QStringLiteral("canclebtn"), [this](QWidget*) { EndDialog(vtui::kDialogCancel); });
}

void CLaserPointSettingDialog::SetImagePath(const std::wstring& path) {
  m_strImagePath = path;
  ShowPath();
}

// The cursor is set to 0 so that the start of a long path stays visible in the box, and the
// tooltip shows the whole path.
void CLaserPointSettingDialog::ShowPath() {
  const QString path = QString::fromStdWString(m_strImagePath);
  m_edit->setText(path);
  m_edit->setCursorPosition(0);
  m_edit->setToolTip(path);
  // A file that does not load leaves the preview as it was.
  if (m_preview && !path.isEmpty()) m_preview->PlayFile(path);
  update();
}

// A subfolder of the user's pictures location, or of the home folder when Qt reports no pictures
// location. It is not created here; ProvideDefaultPointerImage does that.
QString CLaserPointSettingDialog::PointerImageFolder() {
  QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (pictures.isEmpty()) pictures = QDir::homePath();
  return QDir(pictures).filePath(QStringLiteral("Veltrio"));
}

QString CLaserPointSettingDialog::DefaultPointerImage() {
  return QDir(PointerImageFolder()).filePath(QStringLiteral("defaultpointer.png"));
}

// An existing file is kept as it is and never rewritten. Otherwise the skin picture is drawn at
// its own size onto a transparent image and saved as PNG, creating the folder first. False when
// the skin is missing or the folder or file cannot be written.
bool CLaserPointSettingDialog::ProvideDefaultPointerImage() {
  const QString target = DefaultPointerImage();
  if (QFileInfo::exists(target)) return true;
  // No installation can place a file into every user's pictures folder, so the program puts
  // its own picture there when the user asks for the default.
  const vtui::SkinPicture picture(QStringLiteral("png_laserpoint_defaultpointer"));
  if (!picture.isValid()) return false;
  const QSize size = picture.size().toSize();
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    picture.render(painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), picture.size()));
  }
  if (!QDir().mkpath(PointerImageFolder()) || !image.save(target, "PNG")) {
    qCWarning(lcShell) << "the default pointer image could not be written to" << target;
    return false;
  }
  return true;
}

// Only PNG files are offered, and "png" is added to a typed name that has no suffix.
QString CLaserPointSettingDialog::PickImage(const QString& folder) {
  return PickExistingFile(this, tr("Choose a pointer image"), folder, tr("PNG images (*.png)"), QStringLiteral("png"));
}

}  // namespace MOUSEFUCTION
