#include "core/utils/app_tables.h"

namespace korvane {

namespace {

// Expands rows that give one application for several extensions.
std::map<QString, QString> by_extension(std::initializer_list<std::pair<QStringList, QString>> rows)
{
    std::map<QString, QString> table;
    for (const auto& [extensions, application] : rows) {
        for (const QString& extension : extensions)
            table.emplace(extension, application);
    }
    return table;
}

const QStringList IMAGES = {".png", ".jpg", ".jpeg", ".gif", ".bmp"};
const QStringList AUDIO = {".mp3", ".m4a", ".wav", ".aiff", ".aif", ".flac"};
const QStringList MOVIES = {".mp4", ".mov", ".m4v"};
const QStringList OTHER_VIDEO = {".mkv", ".avi"};
const QStringList TRANSCRIPTIONS = {".xsc", ".xsr"};
const QStringList TABLATURE = {".gp", ".gp3", ".gp4", ".gp5", ".gpx", ".gp8"};

const QStringList ACROBAT_READER = {"AcroRd32.exe", "AcroRd64.exe", "Acrobat.exe"};
const QStringList OFFICE_PROCESSES = {"soffice.exe", "soffice.bin"};

} // namespace

const std::map<QString, QString> EXT_TO_APP_FALLBACK = by_extension({
    {{".pdf"}, "Preview"},
    {IMAGES, "Preview"},
    {{".tiff"}, "Preview"},
    {AUDIO, "Music"},
    {MOVIES, "QuickTime Player"},
    {OTHER_VIDEO, "VLC"},
    {{".txt"}, "TextEdit"},
    {{".rtf"}, "TextEdit"},
    {{".pages"}, "Pages"},
    {{".numbers"}, "Numbers"},
    {{".key"}, "Keynote"},
    {TRANSCRIPTIONS, "Transcribe!"},
    {TABLATURE, "Guitar Pro 8"},
});

const std::map<QString, QString> EXT_TO_APP_FALLBACK_WINDOWS = by_extension({
    {{".pdf"}, "Acrobat.exe"},
    {IMAGES, "mspaint.exe"},
    {AUDIO, "vlc.exe"},
    {MOVIES, "vlc.exe"},
    {OTHER_VIDEO, "vlc.exe"},
    {{".txt"}, "notepad.exe"},
    {{".rtf"}, "wordpad.exe"},
    {TRANSCRIPTIONS, "Transcribe.exe"},
    {TABLATURE, "GuitarPro.exe"},
});

const std::map<QString, QStringList> DISPLAY_NAME_ALIASES_WINDOWS = {
    {"acrobat reader", ACROBAT_READER},
    {"adobe acrobat reader", ACROBAT_READER},
    {"adobe acrobat reader dc", {"AcroRd32.exe", "AcroRd64.exe"}},
    {"adobe acrobat dc", {"Acrobat.exe"}},
    {"adobe acrobat", {"Acrobat.exe", "AcroRd32.exe"}},
    {"acrobat", {"Acrobat.exe", "AcroRd32.exe"}},
    {"vlc", {"vlc.exe"}},
    {"vlc media player", {"vlc.exe"}},
    {"guitar pro", {"GuitarPro.exe"}},
    {"guitar pro 8", {"GuitarPro.exe"}},
    {"transcribe", {"Transcribe.exe"}},
    {"transcribe!", {"Transcribe.exe"}},
    {"windows media player", {"wmplayer.exe"}},
    {"media player", {"wmplayer.exe"}},
    {"notepad++", {"notepad++.exe"}},
    {"notepad plus plus", {"notepad++.exe"}},
};

const std::map<QString, QStringList> EXE_CLOSE_ALIASES_WINDOWS = {
    {"swriter", OFFICE_PROCESSES}, {"scalc", OFFICE_PROCESSES}, {"simpress", OFFICE_PROCESSES},
    {"sdraw", OFFICE_PROCESSES},   {"sbase", OFFICE_PROCESSES}, {"smath", OFFICE_PROCESSES},
};

AppMapping to_app_mapping(const QVariantMap& map)
{
    AppMapping mapping;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        mapping[it.key()] = it.value().toString();
    return mapping;
}

} // namespace korvane
