// The npm onvif package's discovery, an outside client: prints one JSON
// line with the endpoint and XAddrs of every device that answered.
'use strict';
const path = require('path');
const onvif = require(path.join(process.argv[2], 'node_modules', 'onvif'));

const found = {};
onvif.Discovery.on('error', () => {});  // a datagram it cannot read is no failure here
onvif.Discovery.on('device', (data) => {
    const match = data.probeMatches.probeMatch;
    found[match.endpointReference.address] = match.XAddrs;
});
onvif.Discovery.probe({resolve: false, timeout: Number(process.argv[3] || 3000), device: process.argv[4]}, (err) => {
    if (err) {
        console.error('probe failed: ' + err);
        process.exit(1);
    }
    console.log(JSON.stringify(found));
});
