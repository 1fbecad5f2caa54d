#include <QApplication>
#include <QMainWindow>

// Placeholder until the toolkit and the shell's start-up routine exist.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quillon");
    QMainWindow window;
    window.setWindowTitle("Velmor Orvane");
    window.resize(800, 600);
    window.show();
    return QApplication::exec();
}
