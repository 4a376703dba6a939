#include "library/Eingabe.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "library/ending.h"
#include "library/ansi.h"

TEingabeDialog* EingabeDialog = nullptr;

EingabeLayout ComputeEingabeLayout(int promptWidth, int textLength, int editWidth)
{
    EingabeLayout layout{};
    const int L = textLength;
    int W = 344;
    if (W - 70 < promptWidth) W = promptWidth + 70;
    int E = editWidth;
    if (E < 15 * L + 70)
        E = 15 * L + 70;
    else if (45 * L < E)
        E = 45 * L;
    if (W < E + 70) W = E + 70;
    layout.DialogWidth = W;
    layout.OkLeft = (W - OKBtnWidth - EscBtnWidth) / 3;
    layout.EscLeft = 2 * layout.OkLeft + OKBtnWidth;
    E = 15 * L;
    if (E < 150) E = 150;
    layout.EditWidth = E;
    layout.EditLeft = (W - E) / 2;
    layout.LabelWidth = promptWidth;
    layout.LabelLeft = (W - promptWidth) / 2;
    return layout;
}

int CentredPosition(int clientStart, int clientExtent, int outerExtent)
{
    return clientStart + (clientExtent - outerExtent) / 2;
}

namespace {

QFont DialogFont(int pixels)
{
    QFont font("MS Sans Serif");
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

// The buttons' pictures, drawn here: a green check mark and a red prohibition sign with an
// exclamation mark, each with a grey twin for the disabled state.
QPixmap ButtonPicture(bool check, bool grey)
{
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (check) {
        QPen pen(grey ? QColor(128, 128, 128) : QColor(0, 150, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        QPainterPath path;
        path.moveTo(3, 9);
        path.lineTo(7, 14);
        path.lineTo(15, 3);
        p.drawPath(path);
    } else {
        QColor red = grey ? QColor(128, 128, 128) : QColor(210, 0, 0);
        p.setPen(QPen(red, 2.5));
        p.drawEllipse(QRectF(2, 2, 14, 14));
        p.drawLine(QPointF(4.5, 13.5), QPointF(13.5, 4.5));
        p.setPen(QPen(grey ? QColor(90, 90, 90) : Qt::black, 1.6));
        p.drawLine(QPointF(9, 5.5), QPointF(9, 10));
        p.drawPoint(QPointF(9, 12.5));
    }
    return pixmap;
}

// The prompt label is as high as its font's ascent and descent, so that no descender of g, p, y
// or a bracket is cut off.
int LabelHeight(const QFont& font)
{
    return QFontMetrics(font).height();
}

QIcon ButtonIcon(bool check)
{
    QIcon icon;
    icon.addPixmap(ButtonPicture(check, false), QIcon::Normal);
    icon.addPixmap(ButtonPicture(check, true), QIcon::Disabled);
    return icon;
}

QPushButton* MakeButton(QWidget* parent, const char* text, bool check, int width)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setFont(DialogFont(11));
    button->setIcon(ButtonIcon(check));
    button->setIconSize(QSize(18, 18));
    button->setGeometry(0, 108, width, 29);
    // Picture 2 pixels from the left edge, as on the classic bitmap buttons.
    button->setStyleSheet("QPushButton { text-align: left; padding-left: 2px; }");
    return button;
}

} // namespace

TEingabeDialog::TEingabeDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("EingabeDialog");
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    setModal(true);

    Label1 = new QLabel(this);
    Label1->setFont(DialogFont(15));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setGeometry(0, 24, 0, LabelHeight(Label1->font()));

    Edit = new QLineEdit(this);
    Edit->setFont(DialogFont(11));
    Edit->setGeometry(0, 65, EingabeFirstEditWidth, 21);

    OKBtn = MakeButton(this, "OK", true, OKBtnWidth);
    OKBtn->setDefault(true);
    EscBtn = MakeButton(this, "Abbruch", false, EscBtnWidth);
    EscBtn->setToolTip("Abbruch des Programmes");
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(EscBtn, &QPushButton::clicked, this, &TEingabeDialog::EscBtnClick);

    setWindowTitle("Eingabe");
    setFixedSize(EingabeClientWidth, EingabeClientHeight);
}

int TEingabeDialog::PromptWidth(const std::string& prompt) const
{
    return QFontMetrics(Label1->font()).horizontalAdvance(QString::fromStdString(prompt));
}

std::string TEingabeDialog::Ask(const std::string& prompt, const std::string& text)
{
    EingabeLayout layout = ComputeEingabeLayout(PromptWidth(prompt), CharCount(text), Edit->width());
    // The outer width includes the frame; the client gets what the frame leaves.
    int frame = frameGeometry().width() - geometry().width();
    setFixedSize(layout.DialogWidth - frame, EingabeClientHeight);
    OKBtn->move(layout.OkLeft, 108);
    EscBtn->move(layout.EscLeft, 108);
    Edit->setGeometry(layout.EditLeft, 65, layout.EditWidth, 21);
    Edit->clear();
    Edit->setText(QString::fromStdString(text));
    Label1->setText(QString::fromStdString(prompt));
    Label1->setGeometry(layout.LabelLeft, 24, layout.LabelWidth, LabelHeight(Label1->font()));
    QWidget* owner = parentWidget();
    QPoint client = owner->mapToGlobal(QPoint(0, 0));
    int outerHeight = EingabeClientHeight + (frameGeometry().height() - geometry().height());
    move(CentredPosition(client.x(), owner->width(), layout.DialogWidth),
         CentredPosition(client.y(), owner->height(), outerHeight));
    setWindowTitle("Eingabe");
    exec();
    // The main window takes the keyboard again, also where no window manager hands it back.
    owner->activateWindow();
    return Edit->text().toStdString();
}

void TEingabeDialog::Naechster()
{
    Edit->setFocus();
    Edit->selectAll();
}

void TEingabeDialog::EscBtnClick() { EndProgram(); }

bool TEingabeDialog::event(QEvent* event)
{
    bool result = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate) Naechster();
    return result;
}

void TEingabeDialog::reject() { EscBtnClick(); }

void TEingabeDialog::closeEvent(QCloseEvent* event)
{
    // A close by the window system ends the dialog like OK: the caller takes the edit text.
    event->accept();
    accept();
}
