#include "help_form.h"

#include <QEvent>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include "resources.h"

namespace {
constexpr int kClientWidth = 439;
constexpr int kClientHeight = 326;
constexpr int kButtonPanelHeight = 41;
}  // namespace

THelpForm::THelpForm(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                  Qt::MSWindowsFixedSizeDialogHint),
      HelpText(new QTextBrowser(this)),
      ButtonPanel(new QWidget(this)),
      CloseBtn(new QPushButton(tr("&Close"), ButtonPanel)) {
  setObjectName(QStringLiteral("HelpForm"));
  setWindowTitle(QStringLiteral("Help for Provendex"));
  setFixedSize(kClientWidth, kClientHeight);

  HelpText->setObjectName(QStringLiteral("HelpText"));
  HelpText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  HelpText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  HelpText->setLineWrapMode(QTextEdit::WidgetWidth);
  HelpText->setOpenLinks(false);
  HelpText->document()->setDocumentMargin(8);

  ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
  ButtonPanel->setFixedHeight(kButtonPanelHeight);

  CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
  // Centred in the panel (the design had it at 168, 14 pixels left of the middle).
  CloseBtn->setGeometry((kClientWidth - 75) / 2, 8, 75, 25);
  CloseBtn->setDefault(true);
  CloseBtn->setAutoDefault(true);
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(HelpText);
  layout->addWidget(ButtonPanel);

  // The button comes first, so it has the focus when the window opens.
  setTabOrder(CloseBtn, HelpText);

  FormCreate();
}

void THelpForm::FormCreate() {
  provendex::RegisterResources();
  QFile document(provendex::kHelpResource);
  if (document.open(QIODevice::ReadOnly))
    HelpText->setHtml(QString::fromUtf8(document.readAll()));
  else
    HelpText->setPlainText(tr("The help document could not be loaded."));
}

// A dialog border has no minimise. A window manager that offers it anyway
// (some give every dialog one, whatever the window asks for) minimises the
// window this one belongs to with it, and leaves the person looking at
// neither: that is undone at once, the owner first.
void THelpForm::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !isMinimized()) return;
  QTimer::singleShot(0, this, [this] {
    if (QWidget* owner = parentWidget(); owner && owner->window()->isMinimized()) owner->window()->showNormal();
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
  });
}

void THelpForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (const QScreen* where = screen())
    move(where->availableGeometry().center() - rect().center());
  CloseBtn->setFocus(Qt::OtherFocusReason);
}
