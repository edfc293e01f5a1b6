// Receives what facetracker sends about people, decoded by libraries of
// their own: the people report by the `osc` package, TUIO 1.1 by
// tuio-client's Tuio11Client fed from an `osc` UDP port.
//
//   node listen.mjs
//
// Binds two UDP ports on 127.0.0.1 chosen by the system and prints
//   ports TUIO_PORT PEOPLE_PORT
// then one line per event, numbers as JavaScript prints them:
//   cursor add|update|remove ID X Y    Tuio11Client's cursor events
//   blob add|update|remove ID X Y W H  Tuio11Client's blob events
//   fseq PROFILE F                     every "fseq" message as received
//   held PROFILE F CURSORS BLOBS       after the client took that "fseq": the
//                                      session ids of the cursors and of the
//                                      blobs it holds, ascending, joined by
//                                      commas ("-": none)
//   datagram tuio|people BYTES         every datagram, before its messages
//   people ADDRESS TAGS ARGS...        every message of a people bundle
//   bundle                             the end of a people bundle
//   mark tuio|people                   a "/listen/mark" message on that port:
//                                      everything before it there is printed
// Messages that are not the people's (the /face/* report) are left out.
// Runs until it is killed.
import osc from "osc";
// The package names a CommonJS build as its entry while declaring itself an
// ES module, which Node cannot load; its ES build is the same client.
import { Tuio11Client, TuioReceiver } from "tuio-client/dist/tuio-client.es.js";

const print = (...words) => process.stdout.write(words.join(" ") + "\n");
// Sent by the test after the program has ended: each port's datagrams are
// handled in the order they came, so once it is printed, so is all before it.
const kMark = "/listen/mark";

function openPort() {
  const port = new osc.UDPPort({ localAddress: "127.0.0.1", localPort: 0, metadata: true });
  port.on("error", (error) => {
    process.stderr.write(`listen.mjs: ${error.message}\n`);
    process.exit(1);
  });
  port.open();
  return new Promise((resolve) => port.on("ready", () => resolve(port)));
}

// Hands every message of the port to the client, arguments as plain values.
class UdpTuioReceiver extends TuioReceiver {
  constructor(port) {
    super();
    port.on("message", (message) => {
      if (message.address === kMark) {
        print("mark", "tuio");
        return;
      }
      const args = message.args.map((a) => a.value);
      if (args[0] === "fseq") print("fseq", message.address, args[1]);
      this.onOscMessage({ address: message.address, args });
      if (args[0] === "fseq") print("held", message.address, args[1], ids(client.getTuioCursors()), ids(client.getTuioBlobs()));
    });
  }
  connect() {
    this.isConnected = true;
  }
  disconnect() {
    this.isConnected = false;
  }
}

const tuioPort = await openPort();
const peoplePort = await openPort();
tuioPort.on("raw", (data) => print("datagram", "tuio", data.length));
peoplePort.on("raw", (data) => print("datagram", "people", data.length));
const ids = (held) => [...held].map((h) => h.sessionId).sort((a, b) => a - b).join(",") || "-";

const client = new Tuio11Client(new UdpTuioReceiver(tuioPort));
const cursor = (what) => (c) => print("cursor", what, c.sessionId, c.position.x, c.position.y);
const blob = (what) => (b) => print("blob", what, b.sessionId, b.position.x, b.position.y, b.size.x, b.size.y);
client.addTuioListener({
  addTuioObject() {},
  updateTuioObject() {},
  removeTuioObject() {},
  addTuioCursor: cursor("add"),
  updateTuioCursor: cursor("update"),
  removeTuioCursor: cursor("remove"),
  addTuioBlob: blob("add"),
  updateTuioBlob: blob("update"),
  removeTuioBlob: blob("remove"),
  refresh() {},
});
client.connect();

peoplePort.on("message", (message) => {
  if (message.address === kMark) print("mark", "people");
});
peoplePort.on("bundle", (bundle) => {
  const messages = bundle.packets.filter((p) => p.address && p.address.startsWith("/faces/"));
  if (messages.length === 0) return;
  for (const m of messages) {
    const tags = m.args.map((a) => a.type).join("");
    print("people", m.address, tags === "" ? "-" : tags, ...m.args.map((a) => a.value));
  }
  print("bundle");
});

print("ports", tuioPort.socket.address().port, peoplePort.socket.address().port);
