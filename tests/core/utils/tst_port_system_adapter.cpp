// The registry, environment and shell calls that a platform's system port answers, as the
// program's own system adapter hands them on.

#include "core/utils/port_system_adapter.h"
#include "support/simulated_desktop.h"
#include "support/simulated_time.h"
#include "support/test_environment.h"

using namespace korvane;
using korvane::test::SimulatedDesktop;

class TestPortSystemAdapter : public QObject {
    Q_OBJECT

private slots:
    void registry_values_pass_through_as_text();
    void a_refused_open_names_the_system_text_and_the_file();
};

namespace {

struct Adapter {
    test::SimulatedClock clock;
    SimulatedDesktop* port = nullptr;
    std::unique_ptr<PortSystemAdapter> system;

    Adapter()
    {
        auto desktop = std::make_unique<SimulatedDesktop>(clock);
        port = desktop.get();
        system =
            std::make_unique<PortSystemAdapter>(Platform::Windows, UrlOpener(), std::move(desktop));
    }
};

} // namespace

void TestPortSystemAdapter::registry_values_pass_through_as_text()
{
    Adapter adapter;
    const QString key = QStringLiteral("Software\\Classes\\Noten.Datei");
    adapter.port->set_registry(RegistryRoot::CurrentUser, key.toStdString(), "", "Überblick");

    QCOMPARE(adapter.system->read_registry_string(RegistryRoot::CurrentUser, key, {}),
             std::optional<QString>(QStringLiteral("Überblick")));
    QCOMPARE(adapter.system->read_registry_string(RegistryRoot::ClassesRoot, key, {}),
             std::optional<QString>());
    QCOMPARE(adapter.system->read_registry_string(RegistryRoot::CurrentUser, key, "ProgId"),
             std::optional<QString>());
}

void TestPortSystemAdapter::a_refused_open_names_the_system_text_and_the_file()
{
    Adapter adapter;
    adapter.system->shell_open(QStringLiteral("/music/étude.pdf"));
    QCOMPARE(adapter.port->opened, std::vector<std::string>{"/music/étude.pdf"});

    adapter.port->refuse_open("No application is associated with the specified file");
    try {
        adapter.system->shell_open(QStringLiteral("/music/song.gp5"));
        QFAIL("the refusal was not reported");
    } catch (const SystemCallError& error) {
        QCOMPARE(error.message(),
                 QStringLiteral("No application is associated with the specified file: "
                                "'/music/song.gp5'"));
    }
}

KORVANE_TEST_MAIN(TestPortSystemAdapter)
#include "tst_port_system_adapter.moc"
