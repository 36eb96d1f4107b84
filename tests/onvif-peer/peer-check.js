#!/usr/bin/env node
// An ONVIF client that no one here wrote (the npm "onvif" package) against
// kxdevice's ONVIF face: connect, list the profiles, read a video encoder
// configuration, change its bit rate, frame rate and resolution, read the
// change back. Usage: peer-check.js HOST PORT USER, the password in
// ONVIF_PASSWORD. Exits 0 when every step held, 1 otherwise.
'use strict';

const onvif = require('onvif');

const [host, port, user] = process.argv.slice(2);
const password = process.env.ONVIF_PASSWORD;
if (!host || !port || !user || !password) {
	console.error('usage: ONVIF_PASSWORD=... peer-check.js HOST PORT USER');
	process.exit(2);
}

// Every step bounded: a server that never answers fails the check.
const timer = setTimeout(() => fail('no answer within 30 s'), 30000);

function fail(why) {
	console.error('peer-check: ' + why);
	process.exit(1);
}

function step(what, promise) {
	return promise.catch((error) => fail(what + ': ' + (error && error.message ? error.message : error)));
}

function call(cam, method, ...args) {
	return new Promise((resolve, reject) => {
		cam[method](...args, (error, result) => (error ? reject(error) : resolve(result)));
	});
}

function connect() {
	return new Promise((resolve, reject) => {
		const cam = new onvif.Cam({hostname: host, port: Number(port), username: user, password: password,
			timeout: 10000, autoconnect: false});
		cam.connect((error) => (error ? reject(error) : resolve(cam)));
	});
}

// Another value among the options than the current one.
function other(values, current) {
	const found = values.find((v) => v !== current);
	if (found === undefined) fail('the options offer nothing to change ' + current + ' to');
	return found;
}

function asList(value) {
	return Array.isArray(value) ? value : value === undefined ? [] : [value];
}

async function main() {
	const cam = await step('connect', connect());
	const profiles = await step('GetProfiles', call(cam, 'getProfiles'));
	if (!profiles || profiles.length === 0) fail('no profiles');
	const encoder = profiles[0].videoEncoderConfiguration;
	if (!encoder || !encoder.$ || !encoder.$.token) fail('the first profile has no video encoder configuration');
	const token = encoder.$.token;
	console.log('profiles ' + profiles.length + ', media2 ' + Boolean(cam.media2Support) + ', encoder ' + token);

	const configs = await step('GetVideoEncoderConfigurations', call(cam, 'getVideoEncoderConfigurations'));
	const config = asList(configs).find((c) => c.$.token === token);
	if (!config) fail('configuration ' + token + ' is not listed');
	const options = asList(await step('GetVideoEncoderConfigurationOptions',
		call(cam, 'getVideoEncoderConfigurationOptions', {configurationToken: token})));
	// Media2 answers one set of options per encoding; ver10 one with a member per encoding.
	const ours = options.find((o) => o.encoding === config.encoding) || options[0];
	const ver10 = ours[config.encoding] || {};
	const extension = (ours.extension || {})[config.encoding] || {};
	const resolutions = asList(ours.resolutionsAvailable || ver10.resolutionsAvailable);
	const rates = String(ours.$ && ours.$.FrameRatesSupported || '').split(' ').filter(Boolean).map(Number);
	const bitrates = ours.bitrateRange || extension.bitrateRange;
	if (!bitrates) fail('the options have no bit rate range');

	const size = other(resolutions.map((r) => r.width + 'x' + r.height),
		config.resolution.width + 'x' + config.resolution.height).split('x').map(Number);
	const frameRate = rates.length ? other(rates, config.rateControl.frameRateLimit) : config.rateControl.frameRateLimit - 1;
	const bitrate = config.rateControl.bitrateLimit === bitrates.min ? bitrates.min + 1 : bitrates.min;
	config.resolution = {width: size[0], height: size[1]};
	config.rateControl.frameRateLimit = frameRate;
	config.rateControl.bitrateLimit = bitrate;
	await step('SetVideoEncoderConfiguration', call(cam, 'setVideoEncoderConfiguration', config));

	const after = asList(await step('read back', call(cam, 'getVideoEncoderConfigurations'))).find((c) => c.$.token === token);
	if (!after) fail('configuration ' + token + ' is gone after the change');
	const seen = [after.resolution.width, after.resolution.height, after.rateControl.frameRateLimit,
		after.rateControl.bitrateLimit];
	const wanted = [size[0], size[1], frameRate, bitrate];
	if (seen.join(',') !== wanted.join(',')) fail('read back ' + seen.join(',') + ', set ' + wanted.join(','));
	console.log('set and read back ' + size.join('x') + ' at ' + frameRate + ' fps, ' + bitrate + ' kbit/s');
	clearTimeout(timer);
	console.log('peer-check: passed');
}

main().catch((error) => fail(String(error)));
