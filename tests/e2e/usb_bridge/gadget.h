#pragma once
// The bridge's USB side: a gadget made in configfs (libcomposite) with the
// bridge's vendor:product, revision and strings, whose one function is a
// FunctionFS instance: this program writes its interface (mass storage,
// SCSI transparent command set, Bulk-Only Transport: 08h/06h/50h) with a
// bulk-in and a bulk-out endpoint, answers the class requests on ep0 (Get
// Max LUN, Bulk-Only Mass Storage Reset), and moves the bulk data. Bound
// to the first UDC (dummy_hcd's), the host's usb-storage attaches it.
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

struct GadgetIdentity {
  uint16_t Vendor, Product, Revision;
  std::string Manufacturer, ProductName, Serial;
};

class Log;

class Gadget {
 public:
  explicit Gadget(Log& log) : log_(log) {}
  // Makes the gadget and binds it; false with the reason in error (what
  // was made is undone by Stop).
  bool Start(const GadgetIdentity& identity, std::string& error);
  // Unbinds the gadget (the host sees it unplugged) and removes it.
  void Stop();

  // One transfer on the bulk-out or bulk-in endpoint; false when the host
  // disabled the interface (unplugged, reset the port) meanwhile.
  bool ReadOut(uint8_t* data, size_t capacity, size_t& got);
  bool WriteIn(const uint8_t* data, size_t length);

  // Counts the host's resets of the bridge: Bulk-Only Mass Storage Reset,
  // and every time the interface is disabled (port reset, unplug).
  uint64_t Resets();
  // Waits seconds; false when a reset came after resets() returned since.
  bool SleepUnlessReset(double seconds, uint64_t since);
  void WaitForReset(uint64_t since);

 private:
  void ServeControl();
  void CountReset(const char* what);
  bool WriteDescriptors(std::string& error);
  std::string config_, gadget_, mount_;
  int ep0_ = -1, in_ = -1, out_ = -1;
  bool mounted_ = false, bound_ = false;
  std::mutex lock_;
  std::condition_variable changed_;
  uint64_t resets_ = 0;
  std::thread control_;
  Log& log_;
};
