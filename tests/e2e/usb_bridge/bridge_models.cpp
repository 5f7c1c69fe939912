#include "bridge_models.h"

namespace {

std::unique_ptr<PassThrough> Sat16() { return MakeSatPassThrough(16); }
std::unique_ptr<PassThrough> Sat12() { return MakeSatPassThrough(12); }
std::unique_ptr<PassThrough> JMicron() { return MakeJMicronPassThrough(false, 0); }
std::unique_ptr<PassThrough> JMicronPort1() { return MakeJMicronPassThrough(false, 1); }
std::unique_ptr<PassThrough> JMicronProlificTail() { return MakeJMicronPassThrough(true, 0); }

}  // namespace

// Not one of these IDs is claimed by the kernel's ums-cypress (04b4:6830,
// 04b4:6831, 14cd:6116), so usb-storage takes each of them. usb-storage's
// own table has an entry for the PL3507 in revisions 0001-0101
// (FIX_CAPACITY, GO_SLOW), which a real one gets too.
const std::vector<BridgeModel>& BridgeModels() {
  static const std::vector<BridgeModel> models = {
      {"sat16",
       "sat",
       "USB: Neodio; Initio INIC-1810PL",
       0x0aec,
       0x3050,
       0x0100,
       "Initio",
       "INIC-1810PL",
       "Initio",
       "INIC-1810PL",
       Sat16},
      {"sat12",
       "sat,12",
       "USB: ; Initio",
       0x13fd,
       0x1640,
       0x0100,
       "Initio",
       "INIC-1610P",
       "Initio",
       "INIC-1610P",
       Sat12},
      {"jmicron",
       "usbjmicron",
       "USB: ; JMicron JM20337/8",
       0x152d,
       0x2338,
       0x0100,
       "JMicron",
       "JM20337",
       "JMicron",
       "JM20337",
       JMicron},
      // The same bridge with its drive on the second port (a dock's
      // second slot, or the IDE side of a JM20337's SATA and PATA).
      {"jmicron-port1",
       "usbjmicron",
       "USB: ; JMicron JM20337/8",
       0x152d,
       0x2338,
       0x0100,
       "JMicron",
       "JM20337",
       "JMicron",
       "JM20337",
       JMicronPort1},
      {"jmicron-p",
       "usbjmicron,p",
       "USB: ; Prolific PL3507",
       0x067b,
       0x3507,
       0x0001,
       "Prolific",
       "PL3507",
       "Prolific",
       "PL3507",
       JMicronProlificTail},
      {"sunplus",
       "usbsunplus",
       "USB: ; SunPlus SPDIF225",
       0x04fc,
       0x0c25,
       0x0103,
       "Sunplus",
       "SPDIF225",
       "Sunplus",
       "SPDIF225",
       MakeSunplusPassThrough},
      {"cypress",
       "usbcypress",
       "USB: WD My Passport (IDE); Cypress",
       0x1058,
       0x0701,
       0x0240,
       "Western Digital",
       "My Passport",
       "WD",
       "My Passport",
       MakeCypressPassThrough},
      {"prolific",
       "usbprolific",
       "USB: ; Prolific PL2571/2771/2773/2775",
       0x067b,
       0x2773,
       0x0100,
       "Prolific",
       "PL2773",
       "Prolific",
       "PL2773",
       MakeProlificPassThrough},
  };
  return models;
}

const BridgeModel* FindBridgeModel(const std::string& name) {
  for (const BridgeModel& m : BridgeModels())
    if (name == m.Name) return &m;
  return nullptr;
}
