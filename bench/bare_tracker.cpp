// What facetracker's frame costs at the least, as one plain program: the
// same 640 x 480 GLUT window, the same Haar cascade loaded into OpenCV's
// detector, and the same report (/face/x, /face/y, /face/size, each an OSC
// bundle of its own with time tag 1) sent every frame at 30 frames per
// second through oscpack, with a white picture and the resting marker drawn.
// No camera, no video I/O. The bare side of bench_startup.
//
//   bare_tracker CASCADE PORT      (sends to 127.0.0.1:PORT; ends on SIGTERM)
#include <GL/freeglut.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <opencv2/objdetect.hpp>
#include <osc/OscOutboundPacketStream.h>
#include <ip/UdpSocket.h>

namespace {

struct Bare {
  cv::CascadeClassifier cascade;
  std::unique_ptr<UdpTransmitSocket> socket;
};
Bare* bare = nullptr;  // GLUT's callbacks take no argument

void send(const char* address, float value) {
  char buffer[64];
  osc::OutboundPacketStream packet(buffer, sizeof buffer);
  packet << osc::BeginBundle(1) << osc::BeginMessage(address) << value << osc::EndMessage << osc::EndBundle;
  bare->socket->Send(packet.Data(), packet.Size());
}

void display() {
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1, 1, 1);
  glRectf(-1, -1, 1, 1);
  glColor3f(0.4f, 0.4f, 1);
  glBegin(GL_LINE_LOOP);
  glVertex2f(-0.3125f, -0.4167f);
  glVertex2f(0.3125f, -0.4167f);
  glVertex2f(0.3125f, 0.4167f);
  glVertex2f(-0.3125f, 0.4167f);
  glEnd();
  send("/face/x", 0.0f);
  send("/face/y", 0.0f);
  send("/face/size", 0.3125f);
  glutSwapBuffers();
}

void tick(int) {
  glutPostRedisplay();
  glutTimerFunc(33, tick, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bare_tracker CASCADE PORT\n");
    return 2;
  }
  std::signal(SIGTERM, [](int) { std::_Exit(0); });
  Bare state;
  bare = &state;
  if (!state.cascade.load(argv[1])) {
    std::fprintf(stderr, "bare_tracker: cannot load %s\n", argv[1]);
    return 1;
  }
  state.socket = std::make_unique<UdpTransmitSocket>(IpEndpointName("127.0.0.1", std::atoi(argv[2])));
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
  glutInitWindowSize(640, 480);
  glutCreateWindow("bare_tracker");
  glutDisplayFunc(display);
  glutTimerFunc(33, tick, 0);
  glutMainLoop();
}
