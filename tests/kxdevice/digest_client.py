"""Logs into kxdevice with HTTP Digest through one of Python's clients and
POSTs a request: python3 digest_client.py urllib|requests URL REQUEST_FILE.
The password comes from KXTEST_PASSWORD. Prints the HTTP status; exits 77
when the client's module is not installed."""
import os
import sys


def with_urllib(url, body, password):
    import urllib.error
    import urllib.request
    passwords = urllib.request.HTTPPasswordMgrWithDefaultRealm()
    passwords.add_password(None, url, "admin", password)
    opener = urllib.request.build_opener(urllib.request.HTTPDigestAuthHandler(passwords))
    try:
        return opener.open(urllib.request.Request(url, data=body), timeout=10).status
    except urllib.error.HTTPError as error:
        return error.code


def with_requests(url, body, password):
    try:
        import requests
        from requests.auth import HTTPDigestAuth
    except ImportError:
        sys.exit(77)
    return requests.post(url, data=body, auth=HTTPDigestAuth("admin", password), timeout=10).status_code


def main():
    client, url, request_file = sys.argv[1:4]
    with open(request_file, "rb") as request:
        body = request.read()
    login = {"urllib": with_urllib, "requests": with_requests}[client]
    print(login(url, body, os.environ["KXTEST_PASSWORD"]))


main()
