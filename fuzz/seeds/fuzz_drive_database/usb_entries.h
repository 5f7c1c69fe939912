/*
 * A few USB entries in the drive database's form.
 */
  { "VERSION: 1.0 test",
    "-", "-",
    "Version information",
    ""
  },
  // A JMicron bridge on either port
  { "USB: Example dock; JMicron", // USB->PATA
    "0x152d:0x23(38|39)",
    "", // 0x0100
    "",
    "-d usbjmicron,x"
  },
  { "USB: ; Cypress",
    "0x04b4:0x6830",
    "0x0240|"
    "0x0001",
    "",
    "-d usbcypress,0x24"
  },
  { "USB: Old adapter; ",
    "0x0402:0x....",
    "",
    "say \"no\"\n",
    "" // unsupported
  },
  { "Example drive family",
    "EXAMPLE (1|2)\\.0",
    "",
    "",
    "-v 9,minutes"
  }
