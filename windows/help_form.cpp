#include "help_form.h"

#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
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

void THelpForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (const QScreen* where = screen())
    move(where->availableGeometry().center() - rect().center());
  CloseBtn->setFocus(Qt::OtherFocusReason);
}
