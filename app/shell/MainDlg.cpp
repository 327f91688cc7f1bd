// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/MainDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QIcon>
#include <QSignalBlocker>
#include <filesystem>

#include "actions/ActionRuntime.h"
#include "actions/FunctionCatalogue.h"
#include "device/MouseComWnd.h"
#include "device/RawInputWnd.h"
#include "platform/autostart.h"
#include "platform/foreground.h"
#include "platform/shell.h"
#include "settings/GlobalSettings.h"
#include "shell/DefaultDeviceChooserDialog.h"
#include "shell/LaserPointSettingDialog.h"
#include "shell/ModeNote.h"
#include "shell/ModeRulesDialog.h"
#include "shell/MouseCombkeyDialog.h"
#include "shell/MyApplicationDialog.h"
#include "shell/ProfileDialogs.h"
#include "shell/ShellLog.h"
#include "shell/WidgetIds.h"
#include "ui_XML_BUTTONSPAGE.h"
#include "ui_XML_MAINWND.h"
#include "ui_xml_Gesturespage.h"
#include "ui_xml_Settingspage.h"
#include "vtui/SCheckBox.h"
#include "vtui/SComboBox.h"
#include "vtui/SHostDialog.h"
#include "vtui/SImageButton.h"
#include "vtui/SMenuEx.h"
#include "vtui/STabCtrl.h"
#include "vtui/SkinPicture.h"

// QtWarningMsg enables warnings and above by default, so the qCInfo line in OpenMouseSettings
// stays silent unless logging rules turn info on.
Q_LOGGING_CATEGORY(lcShell, "veltrio.shell", QtWarningMsg)

namespace {

using widget_ids::kPageButtons;
using widget_ids::kPageGestures;
using widget_ids::kPageSettings;

// The four widgets of each mode: button, box, lamp (name + "2") and arrow (name + "3").
constexpr const char* kModeButtons[kModeCount] = {"btn_general", "btn_internet", "btn_mediaplayer", "btn_presentation"};

// RefreshModeLamps gives the current mode's lamp the On skin and every other lamp the Off skin.
constexpr const char* kLampOn = "skin_lamps_pngOn";
constexpr const char* kLampOff = "skin_lamps_pngOff";

// The skin of each picture widget by device style 1, 2, 3; any other style draws like 2 except
// for the Gestures page background.
struct PictureRow {
  // Object name of the picture widget.
  const char* widget;
  // Skin for device styles 1, 2 and 3, looked up by style minus 1.
  const char* skins[3];
  // Skin used for any style outside 1 to 3.
  const char* otherStyle;
};
// Read both by RefreshDevicePictures and by SkinsNamedByCode, so a skin added here is listed in
// both places.
constexpr PictureRow kPictures[] = {
    {"img_devMSpic", {"skin_mouseA_msA", "skin_mouseB_msB", "skin_mouseC_msC"}, "skin_mouseB_msB"},
    {"img_mediabtn1",
     {"skin_mouseA_msA_mediakey1", "skin_mouseB_msB_mediakey1", "skin_mouseC_msC_mediakey1"},
     "skin_mouseB_msB_mediakey1"},
    {"img_mediabtn2",
     {"skin_mouseA_msA_mediakey2", "skin_mouseB_msB_mediakey2", "skin_mouseC_msC_mediakey2"},
     "skin_mouseB_msB_mediakey2"},
    {"img_mediabtn3",
     {"skin_mouseA_msA_mediakey3", "skin_mouseB_msB_mediakey3", "skin_mouseC_msC_mediakey3"},
     "skin_mouseB_msB_mediakey3"},
    {"img_mousepic", {"skin_mouseA_msA", "skin_mouseB_msB", "skin_mouseC_msC"}, "skin_mouseB_msB"},
    {"pagegestures_img_bk",
     {"skin_pagegestures_img_bk", "skin_pagegestures_imgB_bk", "skin_pagegestures_imgC_bk"},
     "skin_pagegestures_img_bk"},
};

// The slot a device event performs, -1 for none; codes 3 and 5 only while gestures are off.
int SlotOfEvent(int code) {
  // Media keys 1 to 3 map to slots 0 to 2, and the gesture key shares slot 1 with media key 2. The
  // eight swipes take slots 3 to 10; for example, a swipe left performs slot 3.
  switch (code) {
    case kEventMediaKey1: return 0;
    case kEventMediaKey2: return 1;
    case kEventMediaKey3: return 2;
    case kEventGestureKey: return 1;
    case kEventSwipeUp: return 5;
    case kEventSwipeUpRight: return 7;
    case kEventSwipeRight: return 4;
    case kEventSwipeDownRight: return 8;
    case kEventSwipeDown: return 6;
    case kEventSwipeDownLeft: return 9;
    case kEventSwipeLeft: return 3;
    case kEventSwipeUpLeft: return 10;
    default: return -1;
  }
}

// Does nothing for a null widget, so a widget missing from the layout is skipped.
void SetVisible(QWidget* widget, bool visible) {
  if (widget) widget->setVisible(visible);
}

// Does nothing unless the widget is a QAbstractButton.
void SetChecked(QWidget* widget, bool checked) {
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setChecked(checked);
}

}  // namespace

// The main form is set up first because the three pages are built into its page widgets;
// InitLayout runs once all four forms exist. The two hooks set here are cleared again in the
// destructor.
CMainDlg::CMainDlg(CGlobalSettings& settings, CActionRuntime* runtime, QWidget* parent)
    : SHostWnd(parent), m_settings(settings), m_runtime(runtime) {
  Ui::XML_MAINWND main;
  main.setupUi(this);
  Ui::XML_BUTTONSPAGE buttons;
  buttons.setupUi(main.page_Buttons);
  Ui::xml_Gesturespage gestures;
  gestures.setupUi(main.page_Gestures);
  Ui::xml_Settingspage settingsPage;
  settingsPage.setupUi(main.page_Setttings);
  InitLayout();

  setWindowTitle(QStringLiteral("Veltrio"));
  setWindowIcon(QIcon(vtui::SkinPicture::Path(QStringLiteral("ICON_LOGO"))));
  setFixedSize(719, 500);
  BindCommands();
  m_settings.m_onCurrentProfileChanged = [this] { SyncComboboxes(); };
  if (m_runtime) m_runtime->SetShowMainWindowHook([this] { ShowInstance(); });
}

// g_hMainWnd is cleared only while it still points at this window.
CMainDlg::~CMainDlg() {
  m_foreground.reset();  // joins its thread: nothing is queued to this window any more
  if (g_hMainWnd == this) g_hMainWnd = nullptr;
  m_settings.m_onCurrentProfileChanged = nullptr;
  if (m_runtime) m_runtime->SetShowMainWindowHook(nullptr);
}

// Without a device, the Buttons and Gestures tabs lead to the Settings page.
void CMainDlg::BindCommands() {
  OnCommand(QStringLiteral("btn_close"), [this](QWidget*) { hide(); });
  OnCommand(QStringLiteral("btn_mini"), [this](QWidget*) { showMinimized(); });
  OnCommand(QStringLiteral("pngshow"), [this](QWidget* w) { ShowFunctionMenu(w); });
  OnCommand(QStringLiteral("funcbtn_set"), [this](QWidget* w) { EditFunctionParameters(w); });
  OnCommand(QStringLiteral("funcbtn_close"), [this](QWidget* w) { ClearFunctionSlot(w); });
  OnCommand(QStringLiteral("btn_buttons"),
            [this](QWidget*) { SwitchPage(g_bDevicePresent ? kPageButtons : kPageSettings); });
  OnCommand(QStringLiteral("btn_gestures"),
            [this](QWidget*) { SwitchPage(g_bDevicePresent ? kPageGestures : kPageSettings); });
  OnCommand(QStringLiteral("btn_settings"), [this](QWidget*) { SwitchPage(kPageSettings); });
  OnCommand(QStringLiteral("btnsettingPage_enablegesture"), [this](QWidget*) { ToggleEnableGesture(); });
  OnCommand(QStringLiteral("btnsettingPage_change"), [this](QWidget*) {
    activateWindow();
    OpenMouseSettings();
  });
  OnCommand(QStringLiteral("btnsettingPage_launchstart"), [this](QWidget*) { ToggleLaunchAtStart(); });
  OnCommand(QStringLiteral("btnsettingPage_add"), [this](QWidget*) { OnAddProfile(); });
  OnCommand(QStringLiteral("btnsettingPage_del"), [this](QWidget*) { OnDeleteProfile(); });
  OnCommand(QStringLiteral("btnsettingPage_reset"), [this](QWidget*) { OnResetProfile(); });
  OnCommand(QStringLiteral("btnsettingPage_modefollow"), [this](QWidget*) { ToggleModeFollow(); });
  OnCommand(QStringLiteral("btnsettingPage_modenote"), [this](QWidget*) { ToggleModeNote(); });
  OnCommand(QStringLiteral("btnsettingPage_moderules"), [this](QWidget*) { OnModeRules(); });
  // The mode button, its box and its arrow select the mode; the lamp is a picture.
  for (int mode = 0; mode < kModeCount; ++mode) {
    const QString name = QString::fromLatin1(kModeButtons[mode]);
    for (const QString& part : {name, name + '1', name + '3'}) {
      // For each mode, the button, its box (name + '1') and its arrow (name + '3') are resolved to
      // ids, and all three select the same mode.
      OnCommand(vtui::NamedIdTable::IdOf(part), [this, mode](QWidget*) { SelectMode(mode); });
    }
  }
}

// The order of steps matters. The combo boxes are found before they are filled, and their signals
// are connected after filling. The device windows exist before g_hMainWnd is set.
// m_canTellProgramInFront is known before the mode-follow card is drawn. m_handMode holds the
// stored mode before following starts.
void CMainDlg::OnInitDialog() {
  m_initialised = true;
  m_pProfileCombox = FindChildByIdAs<vtui::SComboBox>(widget_ids::kProfileCombox);
  m_pSettingProfileCombox = FindChildByIdAs<vtui::SComboBox>(widget_ids::kSettingProfileCbx);
  SetVisible(FindChildByName(u"DevName"), false);
  RefreshDevicePictures();
  // No device is open yet (the device link comes below), so this always lands on Settings.
  SwitchPage(g_bDevicePresent ? kPageButtons : kPageSettings);
  FillProfileComboboxes();
  if (m_pProfileCombox) {
    connect(m_pProfileCombox, &QComboBox::currentIndexChanged, this,
            [this](int index) { OnProfileComboxSelChange(index); });
  }
  if (m_pSettingProfileCombox) {
    connect(m_pSettingProfileCombox, &QComboBox::currentIndexChanged, this,
            [this](int index) { OnSettingProfileCbxSelChange(index); });
  }
  RefreshModeButtons();
  RefreshFunctionSlots();
  CreateDeviceWindows();
  g_hMainWnd = this;
  RefreshDeviceLabel();
  // The autostart entry is the authority; the stored flag only mirrors it.
  m_settings.m_blaunchstart = platform::IsLaunchAtStartRegistered();
  SetChecked(FindChildByName(u"btnsettingPage_launchstart"), m_settings.m_blaunchstart);
  SetChecked(FindChildByName(u"btnsettingPage_enablegesture"), m_settings.m_benablegesture);
  // Turning following off returns to this mode, so it starts as the mode that was stored.
  m_handMode = m_settings.m_nCurMode;
  m_canTellProgramInFront = platform::CanTellForegroundProgram();
  RefreshModeFollowCard();
  FollowProgramInFront(m_settings.m_modeFollow.enabled);
}

// Both windows are children of this dialog; CloseDeviceWindows deletes them earlier when needed.
void CMainDlg::CreateDeviceWindows() {
  m_pRawInputWnd = new MOUSEFUCTION::CRawInputWnd(GlobalSettings(), this);
  m_pComWnd = new MOUSEFUCTION::CMouseComWnd(GlobalSettings(), this);
}

// -1 when the layout has no tab control.
int CMainDlg::CurrentPageIndex() const {
  auto* tab = FindChildByNameAs<vtui::STabCtrl>(u"tab_main");
  return tab ? tab->GetCurSel() : -1;
}

// Page ids map to tab indices 0, 1 and 2. An unknown id leaves the tab as it is and unchecks all
// three page buttons. The Settings page hides the mode buttons and the profile box.
void CMainDlg::SwitchPage(int pageId) {
  SetChecked(FindChildByName(u"btn_buttons"), pageId == kPageButtons);
  SetChecked(FindChildByName(u"btn_gestures"), pageId == kPageGestures);
  SetChecked(FindChildByName(u"btn_settings"), pageId == kPageSettings);
  const bool notSettings = pageId != kPageSettings;
  for (const char* name : kModeButtons) SetVisible(FindChildByName(QString::fromLatin1(name)), notSettings);
  if (auto* tab = FindChildByNameAs<vtui::STabCtrl>(u"tab_main")) {
    if (pageId == kPageButtons) tab->SetCurSel(0);
    else if (pageId == kPageGestures) tab->SetCurSel(1);
    else if (pageId == kPageSettings) tab->SetCurSel(2);
  }
  SetVisible(FindChildByName(u"ProfileCombox"), notSettings);
  SetVisible(FindChildByName(u"Profiletext"), notSettings);
}

// Records the user's own choice. Following only calls ApplyMode, so a mode set by a rule never
// replaces the mode chosen by hand.
void CMainDlg::SelectMode(int mode) {
  m_handMode = mode;
  ApplyMode(mode);
}

// RefreshFunctionSlots also redraws the lamps, so the buttons, slots and lamps all show the new
// mode.
void CMainDlg::ApplyMode(int mode) {
  m_settings.m_nCurMode = mode;
  RefreshModeButtons();
  RefreshFunctionSlots();
}

void CMainDlg::RefreshModeButtons() {
  for (int mode = 0; mode < kModeCount; ++mode) {
    SetChecked(FindChildByName(QString::fromLatin1(kModeButtons[mode])), mode == m_settings.m_nCurMode);
  }
}

void CMainDlg::RefreshModeLamps() {
  for (int mode = 0; mode < kModeCount; ++mode) {
    QWidget* lamp = FindChildByName(QString::fromLatin1(kModeButtons[mode]) + '2');
    SetAttribute(lamp, "skin", QString::fromLatin1(mode == m_settings.m_nCurMode ? kLampOn : kLampOff));
  }
}

// Styles 1 and 3 clear the label and style 2 sets a name; any other style leaves the text as it
// was. Without a device, the label turns to the red warning and the window is forced onto the
// Settings page.
void CMainDlg::RefreshDeviceLabel() {
  QWidget* label = FindChildByName(u"DevName");
  switch (m_settings.m_nDevStyeID) {
    case 1:
    case 3: SetAttribute(label, "text", QString()); break;
    case 2: SetAttribute(label, "text", QStringLiteral("Tarsel Remote")); break;
    default: break;
  }
  if (g_bDevicePresent) {
    SetAttribute(label, "colorText", QStringLiteral("#000000f0"));
    return;
  }
  SetAttribute(label, "colorText", QStringLiteral("#FF0000f0"));
  SetAttribute(label, "text", QStringLiteral("no device connected"));
  SwitchPage(kPageSettings);
}

// Style 0, for example, falls outside 1 to 3 and takes each row's otherStyle skin.
void CMainDlg::RefreshDevicePictures() {
  const int style = m_settings.m_nDevStyeID;
  SetVisible(FindChildByName(u"img_devMSpic"), false);
  for (const PictureRow& row : kPictures) {
    const char* skin = style >= 1 && style <= 3 ? row.skins[style - 1] : row.otherStyle;
    if (QWidget* widget = FindChildByName(QString::fromLatin1(row.widget))) SetAttribute(widget, "skin", skin);
  }
}

// Re-reads the profile names first. If the current name is not in the list, indexOf gives -1 and
// the box is left with no selection.
void CMainDlg::FillProfileComboboxes() {
  m_settings.EnumProfileNames();
  QStringList names;
  for (const std::wstring& name : m_settings.m_profileNames) names << QString::fromStdWString(name);
  const QString current = QString::fromStdWString(m_settings.m_currentProfile.Name());
  for (vtui::SComboBox* box : {m_pProfileCombox, m_pSettingProfileCombox}) {
    if (!box) continue;
    // Filling is not a pick: the selection-change handlers must not see it.
    const QSignalBlocker quiet(box);
    box->ResetContent();
    box->addItems(names);
    box->setCurrentIndex(static_cast<int>(names.indexOf(current)));
  }
}

bool CMainDlg::OnProfileComboxSelChange(int index) {
  return PickProfile(m_pProfileCombox, m_pSettingProfileCombox, index);
}

bool CMainDlg::OnSettingProfileCbxSelChange(int index) {
  return PickProfile(m_pSettingProfileCombox, m_pProfileCombox, index);
}

// Returns false for a missing box, an index of -1 (a cleared box), an empty name or the profile
// already current. m_pickedIndex is set only for the duration of SelectProfile, so that
// SyncComboboxes uses the picked row instead of searching by name.
bool CMainDlg::PickProfile(vtui::SComboBox* from, vtui::SComboBox*, int index) {
  if (!from || index < 0) return false;
  const std::wstring name = from->itemText(index).toStdWString();
  if (name.empty() || name == m_settings.m_currentProfile.Name()) return false;
  m_pickedIndex = index;
  m_settings.SelectProfile(name);  // calls SyncComboboxes through the settings' hook
  m_pickedIndex = -1;
  return true;
}

// Outside a pick, the current name is searched exactly and case-sensitively in the first box. When
// it is not found, the index stays -1 and neither box moves, but the slots are still redrawn.
void CMainDlg::SyncComboboxes() {
  int index = m_pickedIndex;
  if (index < 0 && m_pProfileCombox) {
    index = m_pProfileCombox->findText(QString::fromStdWString(m_settings.m_currentProfile.Name()),
                                       Qt::MatchExactly | Qt::MatchCaseSensitive);
  }
  // Both lists hold the same names in the same order, so one index names one profile in both.
  // Moving a box raises its selection change, which finds the profile already current.
  for (vtui::SComboBox* box : {m_pProfileCombox, m_pSettingProfileCombox}) {
    if (box && index >= 0 && box->currentIndex() != index) box->setCurrentIndex(index);
  }
  RefreshFunctionSlots();
}

// Null for a slot outside 0 to kSlotCount - 1 or when no widget has that id.
QWidget* CMainDlg::SlotWindow(int slot) const {
  if (slot < 0 || slot >= kSlotCount) return nullptr;
  return FindChildById(widget_ids::kSlotWindows[slot]);
}

// The sender's parent is the slot window, and its id is matched against kSlotWindows. A null
// widget or a parent with id 0 gives -1.
int CMainDlg::SlotOf(const QWidget* widget) const {
  const int parentId = widget ? IdOf(widget->parentWidget()) : 0;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (parentId != 0 && widget_ids::kSlotWindows[slot] == parentId) return slot;
  }
  return -1;
}

// Null for a mode or slot out of range. Otherwise it points into the current profile's binding
// table, indexed by mode and slot.
Binding* CMainDlg::SlotBinding(int slot) const {
  const int mode = m_settings.m_nCurMode;
  if (mode < 0 || mode >= kModeCount || slot < 0 || slot >= kSlotCount) return nullptr;
  return &m_settings.m_currentProfile.At(BindingIndex(mode, slot));
}

// One function menu per mode, and an empty name for a mode out of range.
QString CMainDlg::FunctionMenuName(int mode) {
  static const char* kMenus[kModeCount] = {"menuex_general", "menuex_internet", "menuex_Media", "menuex_presentation"};
  return mode >= 0 && mode < kModeCount ? QString::fromLatin1(kMenus[mode]) : QString();
}

// The cursor position is taken before the window is activated. A cancelled menu gives an unknown
// id and ends here. The binding is saved before the parameter dialog opens, so cancelling that
// dialog keeps the newly chosen function with the parameters the binding already had.
void CMainDlg::ShowFunctionMenu(QWidget* sender) {
  const int mode = m_settings.m_nCurMode;
  if (mode < 0 || mode >= kModeCount) return;
  std::unique_ptr<vtui::SMenuEx> menu = vtui::SMenuEx::Load(FunctionMenuName(mode));
  if (!menu) return;
  const QPoint at = QCursor::pos();
  activateWindow();
  const int id = TrackFunctionMenu(*menu, at);
  if (!IsKnownFunctionId(id)) return;
  const int slot = SlotOf(sender);
  Binding* binding = SlotBinding(slot);
  if (!binding) return;
  // Choosing 101 again on a slot that already holds 101 ends the running pointer overlay before
  // the function is assigned again.
  if (id == 101 && binding->functionId == 101) EndPointerOverlay();
  m_settings.m_currentProfile.AssignFunction(BindingIndex(mode, slot), id);
  m_settings.m_currentProfile.Save();
  RefreshFunctionSlots();
  if (HasFunctionParameters(id)) EditSlotParameters(slot, id);
}

// Nothing happens for an empty or unknown slot, or for a function without parameters.
void CMainDlg::EditFunctionParameters(QWidget* sender) {
  const int slot = SlotOf(sender);
  const Binding* binding = SlotBinding(slot);
  if (!binding || !IsKnownFunctionId(binding->functionId)) return;
  if (HasFunctionParameters(binding->functionId)) EditSlotParameters(slot, binding->functionId);
}

// The dialog edits a copy, so a cancelled dialog leaves the binding and the profile file
// unchanged.
bool CMainDlg::EditSlotParameters(int slot, int functionId) {
  Binding* binding = SlotBinding(slot);
  if (!binding) return false;
  activateWindow();
  Binding edited = *binding;
  if (!RunParameterDialog(functionId, edited)) return false;
  // A dialog returns only the parameter of its own function.
  switch (FindFunction(functionId)->parameters) {
    case FunctionParameters::PointerImage: binding->pointerImagePath = edited.pointerImagePath; break;
    case FunctionParameters::Application: binding->application = edited.application; break;
    case FunctionParameters::KeyCombination: binding->keys = edited.keys; break;
    // A function without parameters returns false before the save, so nothing is written.
    case FunctionParameters::None: return false;
  }
  m_settings.m_currentProfile.Save();
  return true;
}

// Clears the slot in the current mode, saves the profile, and redraws the slots.
void CMainDlg::ClearFunctionSlot(QWidget* sender) {
  const int slot = SlotOf(sender);
  if (!SlotBinding(slot)) return;
  m_settings.m_currentProfile.ClearBinding(BindingIndex(m_settings.m_nCurMode, slot));
  m_settings.m_currentProfile.Save();
  RefreshFunctionSlots();
}

// A mode out of range reads every slot as function 0. The settings button appears only for known
// functions that have parameters, and the clear button for every known function.
void CMainDlg::RefreshFunctionSlots() {
  const int mode = m_settings.m_nCurMode;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    QWidget* window = SlotWindow(slot);
    if (!window) continue;
    const int id = mode >= 0 && mode < kModeCount ? m_settings.m_currentProfile.At(BindingIndex(mode, slot)).functionId : 0;
    const bool known = IsKnownFunctionId(id);
    SetVisible(FindIn(window, u"funcbtn_set"), known && HasFunctionParameters(id));
    SetVisible(FindIn(window, u"funcbtn_close"), known);
    SetAttribute(FindIn(window, u"pngshow"), "skin", QString::fromStdWString(GetFunctionSkinName(id)));
  }
  RefreshModeLamps();
}

void CMainDlg::ToggleEnableGesture() {
  m_settings.m_benablegesture = !m_settings.m_benablegesture;
  m_settings.SaveGlobalSettings();
  SetChecked(FindChildByName(u"btnsettingPage_enablegesture"), m_settings.m_benablegesture);
}

// A link change only redraws the label. Any other code that maps to no slot is ignored. With
// gestures off, the gesture key performs slot 1, the same as media key 2.
void CMainDlg::OnDeviceEvent(int code) {
  if (code == kEventLinkChanged) {
    RefreshDeviceLabel();
    return;
  }
  const int slot = SlotOfEvent(code);
  if (slot < 0) return;
  // With gestures on, the second media key and the gesture key belong to the swipes.
  if ((code == kEventMediaKey2 || code == kEventGestureKey) && m_settings.m_benablegesture) return;
  PerformSlot(slot);
}

// The pointers are nulled after each delete, so a repeated call deletes nothing twice.
void CMainDlg::CloseDeviceWindows() {
  delete m_pRawInputWnd;
  m_pRawInputWnd = nullptr;
  delete m_pComWnd;
  m_pComWnd = nullptr;
}

// The toggle starts from the real autostart entry, not from the stored flag. Re-reading the entry
// afterwards keeps the flag equal to the entry even when the change failed.
void CMainDlg::ToggleLaunchAtStart() {
  // As UTF-16, so that a path outside the system's code page survives on Windows.
  const std::filesystem::path executable(QCoreApplication::applicationFilePath().toStdU16String());
  if (!platform::SetLaunchAtStart(!platform::IsLaunchAtStartRegistered(), executable)) {
    qCWarning(lcShell) << "launch at start could not be changed";
  }
  m_settings.m_blaunchstart = platform::IsLaunchAtStartRegistered();
  m_settings.SaveGlobalSettings();
  SetChecked(FindChildByName(u"btnsettingPage_launchstart"), m_settings.m_blaunchstart);
}

// When the program in front cannot be told, following is always switched off here, whatever its
// previous value.
void CMainDlg::ToggleModeFollow() {
  ModeFollowSettings& follow = m_settings.m_modeFollow;
  follow.enabled = m_canTellProgramInFront && !follow.enabled;
  SaveModeFollow(follow);
  RefreshModeFollowCard();
  FollowProgramInFront(follow.enabled);
}

// Affects only notes shown from now on; a note already on screen stays.
void CMainDlg::ToggleModeNote() {
  m_settings.m_modeFollow.note = !m_settings.m_modeFollow.note;
  SaveModeFollow(m_settings.m_modeFollow);
  RefreshModeFollowCard();
}

// The rules are replaced and saved only when the dialog is confirmed with OK.
void CMainDlg::OnModeRules() {
  MOUSEFUCTION::CModeRulesDialog dialog(m_settings.m_modeFollow.rules, this);
  if (!Confirmed(dialog)) return;
  m_settings.m_modeFollow.rules = dialog.Rules();
  SaveModeFollow(m_settings.m_modeFollow);
}

// Without a way to tell the program in front, the check box is disabled and an explanatory text is
// shown.
void CMainDlg::RefreshModeFollowCard() {
  const ModeFollowSettings& follow = m_settings.m_modeFollow;
  QWidget* check = FindChildByName(u"btnsettingPage_modefollow");
  SetChecked(check, follow.enabled);
  if (check) check->setEnabled(m_canTellProgramInFront);
  SetChecked(FindChildByName(u"btnsettingPage_modenote"), follow.note);
  SetVisible(FindChildByName(u"textsettingPage_modefollow_unknown"), !m_canTellProgramInFront);
}

// Switching off stops the monitor first, so no more programs are reported, and then returns to the
// hand-chosen mode if a rule had moved away from it. Switching on records the current mode as the
// hand mode and starts the monitor only if none is running.
void CMainDlg::FollowProgramInFront(bool follow) {
  if (!follow) {
    m_foreground.reset();
    if (m_settings.m_nCurMode != m_handMode) ApplyMode(m_handMode);
    return;
  }
  m_handMode = m_settings.m_nCurMode;
  if (!m_foreground) m_foreground = WatchProgramInFront();
}

// The callback runs on the monitor's thread. The name is captured by value and the call is queued,
// so OnProgramInFront always runs on the GUI thread.
std::unique_ptr<platform::ForegroundMonitor> CMainDlg::WatchProgramInFront() {
  return platform::ForegroundMonitor::Start([this](const platform::ProgramInFront& program) {
    QMetaObject::invokeMethod(
        this, [this, name = program.name] { OnProgramInFront(name); }, Qt::QueuedConnection);
  });
}

// The enabled check drops calls queued before following was switched off. Example: a rule maps
// soffice.bin to 3 while the hand mode is 0. Bringing soffice.bin to the front applies 3, and
// bringing a program without a rule back applies 0. The note is created on first use and appears
// only when the mode actually changes.
void CMainDlg::OnProgramInFront(const std::wstring& program) {
  const ModeFollowSettings& follow = m_settings.m_modeFollow;
  if (!follow.enabled) return;
  const ModeRule* rule = follow.RuleFor(program);
  const int mode = rule ? rule->mode : m_handMode;
  if (mode == m_settings.m_nCurMode) return;
  ApplyMode(mode);
  if (!follow.note) return;
  if (!m_modeNote) m_modeNote = std::make_unique<CModeNote>();
  m_modeNote->ShowNote(ModeDisplayName(mode));
}

void CMainDlg::OnDeviceFound() { RunDeviceChooser(); }

// The chooser has no owner window. The inner scope destroys it before the guard is cleared.
void CMainDlg::RunDeviceChooser() {
  // A replug while the chooser is still open is answered by the one already there.
  if (m_choosingDevice) return;
  m_choosingDevice = true;
  const int styleBefore = m_settings.m_nDevStyeID;
  {
    MOUSEFUCTION::CDefaultDeviceChooserDialog chooser(m_settings);
    RunDialog(chooser, nullptr);
  }
  m_choosingDevice = false;
  // The model is kept at once: a choice that waited for the next save of some other setting
  // would be lost whenever the program ends before one.
  if (m_settings.m_nDevStyeID != styleBefore) m_settings.SaveGlobalSettings();
  RefreshDevicePictures();
  RefreshDeviceLabel();
}

// True only when the dialog ends with kDialogOk.
bool CMainDlg::Confirmed(vtui::SHostDialog& dialog) {
  activateWindow();
  return RunDialog(dialog, this) == vtui::kDialogOk;
}

void CMainDlg::OnAddProfile() {
  MOUSEFUCTION::CNewProfileDialog dialog(this);
  if (Confirmed(dialog)) NewProfile(dialog.ProfileName());
}

void CMainDlg::OnDeleteProfile() {
  MOUSEFUCTION::CDelCurrentProfileDialog dialog(this);
  if (Confirmed(dialog)) DeleteCurrentProfile();
}

void CMainDlg::OnResetProfile() {
  MOUSEFUCTION::CResetToDefaultDialog dialog(this);
  if (Confirmed(dialog)) ResetToDefault();
}

// An empty or existing name is ignored. The current profile is cleared and renamed, so the new
// profile starts with no bindings, and it is saved before the lists are refilled.
void CMainDlg::NewProfile(const std::wstring& name) {
  if (name.empty() || !m_settings.IsNewProfileName(name)) return;
  CProfile& current = m_settings.m_currentProfile;
  current.Clear();
  current.SetName(name);
  current.Save();
  FillProfileComboboxes();
  RefreshFunctionSlots();
}

// The default profile cannot be deleted. After the deletion, the current bindings become a copy of
// the defaults under the default name.
void CMainDlg::DeleteCurrentProfile() {
  CProfile& current = m_settings.m_currentProfile;
  if (current.Name() == kDefaultProfileName) return;
  const std::wstring deleted = current.Name();
  m_settings.DeleteProfile(deleted);
  m_settings.CopyDefaultToCurrent();
  current.SetName(kDefaultProfileName);
  // The next start must not look for the profile that is gone: it opens the default bindings.
  if (m_settings.m_strCurrentprofileName == deleted) {
    m_settings.m_strCurrentprofileName = kDefaultProfileName;
    m_settings.SaveGlobalSettings();
  }
  FillProfileComboboxes();
  RefreshFunctionSlots();
}

// The copied defaults are written to both the global settings and the current profile's file.
void CMainDlg::ResetToDefault() {
  m_settings.CopyDefaultToCurrent();
  m_settings.SaveGlobalSettings();
  m_settings.m_currentProfile.Save();
  RefreshFunctionSlots();
  RefreshModeLamps();
}

void CMainDlg::ShowInstance() {
  showNormal();
  raise();
  activateWindow();
}

void CMainDlg::PerformSlot(int slot) {
  if (m_runtime) m_runtime->PerformSlot(slot);
}

int CMainDlg::TrackFunctionMenu(vtui::SMenuEx& menu, QPoint globalPos) { return menu.Exec(globalPos); }

// Ids 101, 206 and 302 each open their own dialog, and the binding is written only after OK. Any
// other id returns false without showing anything.
bool CMainDlg::RunParameterDialog(int functionId, Binding& binding) {
  switch (functionId) {
    case 101: {
      MOUSEFUCTION::CLaserPointSettingDialog dialog(this);
      dialog.SetImagePath(binding.pointerImagePath);
      if (RunDialog(dialog, this) != vtui::kDialogOk) return false;
      binding.pointerImagePath = dialog.ImagePath();
      return true;
    }
    case 206: {
      MOUSEFUCTION::CMyApplicationDialog dialog(this);
      dialog.SetApplication(binding.application.appPath, binding.application.bMultiInst);
      if (RunDialog(dialog, this) != vtui::kDialogOk) return false;
      binding.application.appPath = dialog.ApplicationPath();
      binding.application.bMultiInst = dialog.AllowMultipleInstances();
      return true;
    }
    case 302: {
      MOUSEFUCTION::CMouseCombkeyDialog dialog(this);
      dialog.SetKeys(binding.keys);
      if (RunDialog(dialog, this) != vtui::kDialogOk) return false;
      binding.keys = dialog.Keys();
      return true;
    }
    default: return false;
  }
}

// DoModal's end code; Confirmed and RunParameterDialog treat only kDialogOk as accepted.
int CMainDlg::RunDialog(vtui::SHostDialog& dialog, QWidget* owner) { return dialog.DoModal(owner); }

void CMainDlg::EndPointerOverlay() {
  if (m_runtime) m_runtime->EndPointerOverlay();
}

// A failure is only logged at info level.
void CMainDlg::OpenMouseSettings() {
  if (!platform::OpenDesktopTarget(platform::DesktopTarget::MouseSettings)) {
    qCInfo(lcShell) << "no mouse settings program could be started";
  }
}

void CMainDlg::closeEvent(QCloseEvent* event) {
  // Closing hides: the program keeps running in the notification area.
  event->ignore();
  hide();
}

// Every skin name the code assigns by string, duplicates included: each otherStyle repeats one of
// its row's styled skins. The six rows give 24 names, plus the lamps and the empty-slot skin, for
// 27 in all.
std::vector<QString> CMainDlg::SkinsNamedByCode() {
  std::vector<QString> skins{QString::fromLatin1(kLampOn), QString::fromLatin1(kLampOff),
                             QString::fromStdWString(std::wstring(kEmptySlotSkin))};
  for (const PictureRow& row : kPictures) {
    for (const char* skin : row.skins) skins.push_back(QString::fromLatin1(skin));
    skins.push_back(QString::fromLatin1(row.otherStyle));
  }
  return skins;
}
