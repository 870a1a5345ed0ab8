#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorrin Hybrids"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quorrin Hybrids"));
    window.show();
    return app.exec();
}
