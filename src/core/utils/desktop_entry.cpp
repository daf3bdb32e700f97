/*
 * Reads a desktop entry into a struct and turns its Exec line into the argument list that opens
 * one file. An Exec line passes through two layers in order: unescape_value undoes the general
 * escapes while the file is read, and split_exec later applies the quoting rules. The split keeps
 * quoted and unquoted parts apart as segments, because desktop_entry_command expands field codes
 * in unquoted parts only.
 */
#include "core/utils/desktop_entry.h"

#include "core/errors.h"

#include <QFile>
#include <QLocale>
#include <QUrl>

#include <map>
#include <vector>

namespace korvane {

namespace {

// The general escapes of string values: \s, \n, \t, \r and \\. A list value keeps "\;" so that
// it can still be split.
QString unescape_value(const QString& raw, bool keep_semicolons = false)
{
    QString value;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // A backslash at the very end has nothing to escape and stays as it is.
        if (raw[i] != u'\\' || i + 1 == raw.size()) {
            value += raw[i];
            continue;
        }
        const QChar next = raw[++i];
        if (next == u's')
            value += u' ';
        else if (next == u'n')
            value += u'\n';
        else if (next == u't')
            value += u'\t';
        else if (next == u'r')
            value += u'\r';
        else if (next == u'\\')
            value += u'\\';
        else if (next == u';' && !keep_semicolons)
            value += u';';
        else
            value += u'\\' + QString(next);
    }
    return value;
}

QStringList split_list(const QString& raw)
{
    QStringList items;
    QString item;
    // With the backslash kept before escaped semicolons, "a\;b;c;" splits into "a;b" and "c".
    const QString value = unescape_value(raw, true);
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size() && value[i + 1] == u';') {
            item += u';';
            ++i;
        } else if (value[i] == u';') {
            items << item;
            item.clear();
        } else {
            item += value[i];
        }
    }
    if (!item.isEmpty())
        items << item;
    items.removeAll(QString());
    return items;
}

// A localised key in the user's language: "Name[de_AT]", then "Name[de]", then "Name".
QString localised(const std::map<QString, QString>& keys, const QString& key)
{
    // For a locale name without an underscore the first two candidates are the same key.
    const QString locale = QLocale().name();
    for (const QString& candidate :
         {key + u'[' + locale + u']', key + u'[' + locale.section(u'_', 0, 0) + u']', key}) {
        if (const auto found = keys.find(candidate); found != keys.end())
            return found->second;
    }
    return {};
}

// A missing key and an empty one look the same to the caller.
QString value_of(const std::map<QString, QString>& keys, const QString& key)
{
    const auto found = keys.find(key);
    return found == keys.end() ? QString() : found->second;
}

// One part of an Exec argument, quoted or not: field codes count only outside quotes.
struct Segment {
    QString text;
    bool quoted = false;
};
using Word = std::vector<Segment>;

// Parts that touch form one word: --name="my app"%f gives one word of three segments, plain,
// quoted and plain.
std::vector<Word> split_exec(const QString& exec, const QString& entry_id)
{
    std::vector<Word> words;
    Word word;
    bool in_word = false;
    const auto close_word = [&] {
        // The flag decides, not the text, so an empty pair of quotes still makes a word.
        if (in_word)
            words.push_back(std::move(word));
        word.clear();
        in_word = false;
    };
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (c == u' ' || c == u'\t' || c == u'\n') {
            close_word();
        } else if (c == u'"') {
            Segment quoted{{}, true};
            // The loop stops on the closing quote, which the outer loop then steps over; reaching
            // the end of the line means that the quote was never closed.
            for (++i; i < exec.size() && exec[i] != u'"'; ++i) {
                // Inside quotes a backslash escapes only ", `, $ and itself.
                if (exec[i] == u'\\' && i + 1 < exec.size() &&
                    QStringView(u"\"`$\\").contains(exec[i + 1]))
                    ++i;
                quoted.text += exec[i];
            }
            if (i == exec.size())
                throw ValueError(QStringLiteral("The command of %1 has an unclosed quote: %2")
                                     .arg(entry_id, exec));
            word.push_back(std::move(quoted));
            in_word = true;
        } else {
            // A new segment starts after a quoted one, so that the text following the quotes does
            // not become exempt from field codes.
            if (word.empty() || word.back().quoted)
                word.push_back({});
            word.back().text += c;
            in_word = true;
        }
    }
    close_word();
    return words;
}

bool is_file_code(const QString& text)
{
    return text == u"%f" || text == u"%F" || text == u"%u" || text == u"%U";
}

} // namespace

std::optional<DesktopEntry> read_desktop_entry(const QString& file_path, const QString& id)
{
    QFile file(file_path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    std::map<QString, QString> keys;
    bool in_group = false;
    bool found_group = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Any other header ends the group, so a Name or Exec of a "[Desktop Action ...]" group
            // is not taken for the application's own.
            in_group = line == u"[Desktop Entry]";
            found_group = found_group || in_group;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!in_group || equals <= 0)
            continue;
        // The first occurrence of a key counts.
        keys.emplace(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    if (!found_group)
        return std::nullopt;

    DesktopEntry entry;
    entry.id = id;
    entry.file_path = file_path;
    entry.type = value_of(keys, QStringLiteral("Type"));
    entry.name = unescape_value(localised(keys, QStringLiteral("Name")));
    // Two backslashes and a dollar sign inside quotes become one backslash and the dollar sign
    // here; split_exec then removes the remaining backslash.
    entry.exec = unescape_value(value_of(keys, QStringLiteral("Exec")));
    entry.try_exec = unescape_value(value_of(keys, QStringLiteral("TryExec")));
    entry.icon = unescape_value(value_of(keys, QStringLiteral("Icon")));
    entry.mime_types = split_list(value_of(keys, QStringLiteral("MimeType")));
    // Nothing but the exact lower-case word "true" counts; a missing key reads as false.
    entry.hidden = value_of(keys, QStringLiteral("Hidden")) == u"true";
    entry.no_display = value_of(keys, QStringLiteral("NoDisplay")) == u"true";
    return entry;
}

QStringList desktop_entry_command(const DesktopEntry& entry, const QString& file_path)
{
    const QString url = QString::fromUtf8(QUrl::fromLocalFile(file_path).toEncoded());
    QStringList arguments;
    bool file_given = false;
    const std::vector<Word> words = split_exec(entry.exec, entry.id);
    const auto no_program = [&] {
        return ValueError(QStringLiteral("%1 names no program to run").arg(entry.id));
    };
    if (words.empty())
        throw no_program();
    for (const Word& word : words) {
        // The word's address tells its position; the first word is the program and may not consist
        // of codes alone.
        const bool program = &word == &words.front();
        if (word.size() == 1 && !word.front().quoted && !program) {
            const QString& text = word.front().text;
            if (is_file_code(text)) {
                // Upper and lower case give the same result, since one file is opened and the
                // plural codes %F and %U have nothing more to list.
                arguments << (text.compare(u"%f", Qt::CaseInsensitive) == 0 ? file_path : url);
                file_given = true;
                continue;
            }
            // %i becomes two arguments, so it is handled as a whole word; inside a longer word it
            // falls among the dropped codes.
            if (text == u"%i") {
                if (!entry.icon.isEmpty())
                    arguments << QStringLiteral("--icon") << entry.icon;
                continue;
            }
        }
        QString argument;
        // Stays true while the word has consisted of codes, with %% counted as text; it tells a
        // word that vanished from one that was written empty.
        bool only_codes = true;
        for (const Segment& segment : word) {
            if (segment.quoted) {
                argument += segment.text;
                only_codes = false;
                continue;
            }
            const QString& text = segment.text;
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text[i] != u'%' || i + 1 == text.size()) {
                    argument += text[i];
                    only_codes = false;
                    continue;
                }
                const QChar code = text[++i];
                // "%%f" gives "%f" as plain text, because both percent signs are used up before
                // the f is read.
                if (code == u'%') {
                    argument += u'%';
                    only_codes = false;
                } else if (code == u'f' || code == u'F') {
                    argument += file_path;
                    file_given = true;
                } else if (code == u'u' || code == u'U') {
                    argument += url;
                    file_given = true;
                } else if (code == u'c') {
                    argument += entry.name;
                } else if (code == u'k') {
                    argument += entry.file_path;
                }
            }
        }
        if (program && only_codes)
            throw no_program();
        // A word made of dropped codes alone leaves no argument; an empty quoted word stays.
        if (!argument.isEmpty() || !only_codes)
            arguments << argument;
    }
    // A program written as an empty pair of quotes passes the check in the loop and is caught
    // here.
    if (arguments.isEmpty() || arguments.front().isEmpty())
        throw no_program();
    if (!file_given)
        arguments << file_path;
    return arguments;
}

} // namespace korvane
