#include "filemanager/velasearchfilelistmodel.h"

#include "device/vela.h"
#include "docview/qdocview.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <limits>

namespace {

VelaSearchFileListModel *instance = nullptr;
bool instanceGone = false;
int waitLimitMs = 20000;
std::function<QDocView *(const QString &)> viewFactory;

const QStringList nameSuffixes = {"jpg", "bmp", "png", "mp3", "pdf", "txt", "epub", "htm", "html"};
const QStringList textSuffixes = {"pdf", "txt", "epub", "htm", "html"};

QString suffixOf(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

} // namespace

VelaSearchFileListModel *VelaSearchFileListModel::getInstance()
{
    if (!instance && !instanceGone) {
        instance = new VelaSearchFileListModel;
        qAddPostRoutine([] {
            delete instance;
        });
    }
    return instance;
}

VelaSearchFileListModel::VelaSearchFileListModel()
{
    qRegisterMetaType<VelaSearchFileInfo>("VelaSearchFileInfo");
}

VelaSearchFileListModel::~VelaSearchFileListModel()
{
    if (instance == this) {
        instance = nullptr;
        instanceGone = true;
    }
}

void VelaSearchFileListModel::setContentWaitLimit(int ms)
{
    waitLimitMs = qMax(0, ms);
}

int VelaSearchFileListModel::contentWaitLimit()
{
    return waitLimitMs;
}

void VelaSearchFileListModel::setViewFactory(std::function<QDocView *(const QString &)> factory)
{
    viewFactory = std::move(factory);
}

int VelaSearchFileListModel::rowCount(const QModelIndex &) const
{
    return m_infos.size();
}

QVariant VelaSearchFileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_infos.size())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::DisplayRole)
        return QVariant::fromValue(m_infos.at(index.row()));
    return QVariant();
}

bool VelaSearchFileListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() < 0 || index.row() >= m_infos.size())
        return false;
    m_infos[index.row()] = value.canConvert<VelaSearchFileInfo>() ? value.value<VelaSearchFileInfo>()
                                                                   : VelaSearchFileInfo();
    emit dataChanged(index, index);
    return true;
}

void VelaSearchFileListModel::appendInfo(const VelaSearchFileInfo &info)
{
    m_infos.append(info);
}

void VelaSearchFileListModel::search(const QString &name, const QString &text, int area)
{
    m_infos.clear();
    m_visited.clear();
    m_roots.clear();
    const QString mmc = Vela::mmcPath();
    for (const QString &root : {mmc + QLatin1String("/mmc0p2"), Vela::booksPath(), mmc + QLatin1String("/mmc1p1")}) {
        const QString canonical = QFileInfo(root).canonicalFilePath();
        if (!canonical.isEmpty())
            m_roots.append(canonical);
    }
    if (area == 1) {
        searchInternal(name, text);
    } else if (area == 2) {
        searchCard(name, text);
    } else if (area == 3) {
        searchInternal(name, text);
        searchCard(name, text);
    }
    emit loadFinished();
}

void VelaSearchFileListModel::searchInternal(const QString &name, const QString &text)
{
    loadDir(Vela::mmcPath() + QLatin1String("/mmc0p2"), name, text);
    loadDir(Vela::booksPath(), name, text);
}

void VelaSearchFileListModel::searchCard(const QString &name, const QString &text)
{
    loadDir(Vela::mmcPath() + QLatin1String("/mmc1p1"), name, text);
}

// A folder is walked once a search, and a folder reached through a link only
// when it lies inside one of the search roots: a link to "/" is not walked
// and a cycle of links ends.
bool VelaSearchFileListModel::mayEnter(const QString &canonical) const
{
    if (canonical.isEmpty() || m_visited.contains(canonical))
        return false;
    if (m_roots.isEmpty())
        return true;
    for (const QString &root : m_roots) {
        if (canonical == root || canonical.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

void VelaSearchFileListModel::loadDir(const QString &path, const QString &name, const QString &text)
{
    qDebug("[VelaSearchFile] loadDir %s", qPrintable(path));
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!mayEnter(canonical)) {
        qDebug("[VelaSearchFile] not entered: %s", qPrintable(path));
        return;
    }
    m_visited.insert(canonical);

    QString pattern = name;
    if (pattern.isEmpty())
        pattern = QStringLiteral("*");
    else if (!pattern.contains(QLatin1Char('*')) && !pattern.contains(QLatin1Char('?')))
        pattern = QLatin1Char('*') + pattern + QLatin1Char('*');
    if (pattern != m_pattern) {
        m_pattern = pattern;
        m_matcher = QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                       QRegularExpression::CaseInsensitiveOption);
    }

    // One listing serves both steps: the sub-folders to walk (readable
    // folders, links to folders too, but not ".bookidxs") and the entries
    // whose names match (no links; readability not needed). Hidden entries
    // are in neither. Folders come first, then by name.
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::DirsFirst);
    QStringList folders;
    int index = 0;
    for (const QFileInfo &entry : entries) {
        const QString entryName = entry.fileName();
        if (entry.isDir() && entry.isReadable() && entryName != QLatin1String(".bookidxs"))
            folders.append(entry.absoluteFilePath());
        if (entry.isSymLink() || !m_matcher.match(entryName).hasMatch())
            continue;
        const int i = index++;
        const QString entryPath = path + QLatin1Char('/') + entryName;
        const QString suffix = suffixOf(entryName);
        bool hit;
        if (text.isEmpty())
            hit = nameSuffixes.contains(suffix);
        else
            hit = textSuffixes.contains(suffix) && containsText(entryPath, text);
        if (hit)
            appendInfo({entryName, entryPath, entry.size(), i});
    }

    for (const QString &folder : folders)
        loadDir(folder, name, text);
}

// The content test: the document's own view opens it, out of sight, and is
// asked for the text once it has loaded. A view that does not finish within
// the wait limit, or that wants a password, gives no hit.
bool VelaSearchFileListModel::containsText(const QString &path, const QString &text)
{
    const QUrl url = QUrl::fromLocalFile(path);
    const QString type = QDocView::mimeTypeForUrl(url);
    QPointer<QDocView> view = viewFactory ? viewFactory(type) : QDocView::create(type, nullptr);
    if (!view)
        return false;
    // Read by the views that would ask for a password: they give up instead.
    view->setProperty("velaNoPrompts", true);
    int state = 0;
    QEventLoop loop;
    connect(view.data(), &QDocView::stateChanged, &loop, [&](int s) {
        state = s;
        if (s == 2 || s == 3)
            loop.quit();
    });
    connect(view.data(), &QDocView::errorOccurred, &loop, [&](const QString &, bool fatal) {
        if (fatal) {
            state = 3;
            loop.quit();
        }
    });
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    view->setUrl(url);
    if (view && state != 2 && state != 3) {
        limit.start(waitLimitMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    bool hit = false;
    if (view && state == 2) {
        QDocView::SearchResult *result = view->search(text, QString(), false);
        hit = result && result->hasNext();
        delete result;
    } else {
        qDebug("[VelaSearchFile] not searched (state %d): %s", state, qPrintable(path));
    }
    delete view.data();
    return hit;
}

// ---- Arithmetic expressions ----

int VelaSearchFileListModel::operatorPrecedence(const QString &token)
{
    if (token == QLatin1String("+") || token == QLatin1String("-"))
        return 1;
    if (token == QLatin1String("*") || token == QLatin1String("/"))
        return 2;
    if (token == QLatin1String("^"))
        return 3;
    return 0;
}

namespace {

// Length of the number at pos (an optional '-', digits, optionally '.' and
// digits); 0 when none starts there.
int numberAt(const QString &s, int pos)
{
    int p = pos;
    if (p < s.size() && s.at(p) == QLatin1Char('-'))
        ++p;
    const int digits = p;
    while (p < s.size() && s.at(p).isDigit() && s.at(p).unicode() < 128)
        ++p;
    if (p == digits)
        return 0;
    if (p + 1 < s.size() && s.at(p) == QLatin1Char('.') && s.at(p + 1).isDigit() && s.at(p + 1).unicode() < 128) {
        p += 2;
        while (p < s.size() && s.at(p).isDigit() && s.at(p).unicode() < 128)
            ++p;
    }
    return p - pos;
}

// Length of a function token at pos (sqrt, sin, cos or tan, an optional
// sign, digits); 0 when none starts there.
int functionAt(const QString &s, int pos)
{
    for (const char *f : {"sqrt", "sin", "cos", "tan"}) {
        const QLatin1String name(f);
        if (!s.midRef(pos).startsWith(name))
            continue;
        int p = pos + name.size();
        if (p < s.size() && (s.at(p) == QLatin1Char('+') || s.at(p) == QLatin1Char('-')))
            ++p;
        const int digits = p;
        while (p < s.size() && s.at(p).isDigit() && s.at(p).unicode() < 128)
            ++p;
        if (p > digits)
            return p - pos;
    }
    return 0;
}

bool hasDigit(const QString &token)
{
    for (const QChar c : token) {
        if (c.isDigit() && c.unicode() < 128)
            return true;
    }
    return false;
}

} // namespace

// Leftmost token first, and at that place the longest one. A character
// that starts no token is passed over; *skipped tells whether anything but
// white space was.
QStringList VelaSearchFileListModel::tokenize(const QString &expression, bool *skipped)
{
    QStringList tokens;
    if (skipped)
        *skipped = false;
    int pos = 0;
    while (pos < expression.size()) {
        int length = 0;
        if (QStringLiteral("^+-*/()").contains(expression.at(pos)))
            length = 1;
        length = qMax(length, numberAt(expression, pos));
        length = qMax(length, functionAt(expression, pos));
        if (length == 0) {
            if (skipped && !expression.at(pos).isSpace())
                *skipped = true;
            ++pos;
            continue;
        }
        const QString token = expression.mid(pos, length);
        // A minus after an operand (a number, a function or a closing
        // parenthesis) subtracts; elsewhere it is the sign of a number.
        const bool afterOperand = !tokens.isEmpty()
            && (hasDigit(tokens.last()) || tokens.last() == QLatin1String(")"));
        if (token.startsWith(QLatin1Char('-')) && afterOperand) {
            tokens.append(QStringLiteral("-"));
            pos += 1;
            continue;
        }
        tokens.append(token);
        pos += length;
    }
    return tokens;
}

float VelaSearchFileListModel::evaluate(const QString &expression)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    bool skipped = false;
    const QStringList tokens = tokenize(expression, &skipped);
    for (const QString &t : tokens)
        qDebug("[VelaSearchFile] token %s", qPrintable(t));
    // A character outside every token is a typo or an operator the
    // evaluator does not know ("5 % 2", "1e3"): no value rather than a
    // wrong one.
    if (skipped)
        return nan;

    // Postfix order: power binds tighter than * and /, and groups from the
    // right; a minus that starts an operand negates it and binds looser
    // than power (-2^2 is -4, 2^-1 is 0.5); the others group from the left.
    // The infix order is checked on the way: an operand where an operator
    // belongs ("1 2 +", "2(3)"), an operator without its operands or a
    // bracket without its partner gives no value.
    const QString negate = QStringLiteral("neg");
    // Twice the operator's own, the negation between * and ^.
    const auto precedence = [&](const QString &t) {
        return t == negate ? 2 * operatorPrecedence(QStringLiteral("^")) - 1 : 2 * operatorPrecedence(t);
    };
    QStringList stack, output;
    bool operand = true;     // an operand (or an opening bracket) comes next
    for (const QString &t : tokens) {
        if (t == QLatin1String("(")) {
            if (!operand)
                return nan;
            stack.append(t);
        } else if (t == QLatin1String(")")) {
            if (operand)
                return nan;
            while (!stack.isEmpty() && stack.last() != QLatin1String("("))
                output.append(stack.takeLast());
            if (stack.isEmpty())
                return nan;
            stack.removeLast();
        } else if (operand && t.startsWith(QLatin1Char('-'))) {
            // The sign of an operand: negation, then the rest as operand.
            stack.append(negate);
            if (t.size() > 1) {
                output.append(t.mid(1));
                operand = false;
            }
        } else if (operatorPrecedence(t) > 0) {
            if (operand)
                return nan;
            const int p = precedence(t);
            const bool right = t == QLatin1String("^");
            while (!stack.isEmpty() && stack.last() != QLatin1String("(")) {
                const int top = precedence(stack.last());
                if (top > p || (top == p && !right))
                    output.append(stack.takeLast());
                else
                    break;
            }
            stack.append(t);
            operand = true;
        } else {
            if (!operand)
                return nan;
            output.append(t);
            operand = false;
        }
    }
    if (operand)
        return nan;
    while (!stack.isEmpty()) {
        if (stack.last() == QLatin1String("("))
            return nan;
        output.append(stack.takeLast());
    }

    QList<float> values;
    for (const QString &t : output) {
        if (t == negate) {
            if (values.isEmpty())
                return nan;
            values.last() = -values.last();
            continue;
        }
        if (operatorPrecedence(t) > 0) {
            if (values.size() < 2)
                return nan;
            const float right = values.takeLast();
            const float left = values.takeLast();
            float v;
            if (t == QLatin1String("+"))
                v = left + right;
            else if (t == QLatin1String("-"))
                v = left - right;
            else if (t == QLatin1String("*"))
                v = left * right;
            else if (t == QLatin1String("/"))
                v = left / right;
            else
                v = float(std::pow(double(left), double(right)));
            values.append(v);
            continue;
        }
        int letters = 0;
        while (letters < t.size() && t.at(letters).isLetter())
            ++letters;
        if (letters > 0 && letters < t.size()) {
            const QString function = t.left(letters);
            const float argument = t.mid(letters).toFloat();
            float v;
            if (function == QLatin1String("sqrt")) {
                v = std::sqrt(argument);
            } else {
                const float radians = float(double(argument / 180.0f) * 3.14159265);
                if (function == QLatin1String("sin"))
                    v = std::sin(radians);
                else if (function == QLatin1String("cos"))
                    v = std::cos(radians);
                else
                    v = std::tan(radians);
                // Single-precision rounding leaves a trace where the exact
                // value is 0 (cos 90, sin 180).
                if (std::fabs(double(v)) < 1e-6)
                    v = 0.0f;
            }
            values.append(v);
            continue;
        }
        bool ok = false;
        const float v = t.toFloat(&ok);
        values.append(ok ? v : nan);
    }
    QStringList shown;
    for (float v : values)
        shown.append(QString::number(double(v)));
    qDebug("[VelaSearchFile] values %s", qPrintable(shown.join(QLatin1Char(' '))));
    return values.size() == 1 ? values.first() : nan;
}
